// Which column of texts.h the Windows program shows.
#ifndef VELMORA_UI_UI_LANGUAGE_H
#define VELMORA_UI_UI_LANGUAGE_H

#include <windows.h>

#include "resources/texts.h"

namespace velmora {

// The column of the string table Windows picked for the display language,
// so that the texts formatted at run time speak the language of the menus
// and dialogs.
TextColumn ShownColumn(HINSTANCE instance);

}  // namespace velmora

#endif
