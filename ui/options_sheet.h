// The options property sheet: the engine page (IDD_ENGINE_PAGE) and the
// file page (IDD_FILE_PAGE), the only editor of the Settings.
#ifndef VELMORA_UI_OPTIONS_SHEET_H
#define VELMORA_UI_OPTIONS_SHEET_H

#include <windows.h>

#include "settings/settings.h"

namespace velmora {

// Modal, owned by `parent`. OK writes the pages that were shown into
// `settings`; Cancel changes nothing.
void ShowOptionsSheet(HINSTANCE instance, HWND parent, Settings& settings);

}  // namespace velmora

#endif
