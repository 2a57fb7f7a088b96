// The track settings dialog (IDD_TRACK): the six rules of one listed track.
#ifndef VELMORA_UI_TRACK_DIALOG_H
#define VELMORA_UI_TRACK_DIALOG_H

#include <windows.h>

#include "engine/track_table.h"
#include "resources/texts.h"

namespace velmora {

// The first row whose state holds the focus flag; -1 when none has it.
int FindFocusedRow(HWND trackList);

// Edits the track of the focused row, modal and owned by `owner`. Opens
// nothing when no row has the focus. The caption speaks `language`.
void ShowTrackDialog(HINSTANCE instance, HWND owner, HWND trackList, TrackTable& table,
                     TextColumn language);

}  // namespace velmora

#endif
