// The main panel (IDD_PANEL): file field, title, track list, progress bar,
// buttons and the MCI preview.
#ifndef VELMORA_UI_MAIN_PANEL_H
#define VELMORA_UI_MAIN_PANEL_H

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

struct App;

// Creates the panel as a modeless child of app.mainWindow; sets app.panel
// and app.trackList. Returns the panel or nullptr.
HWND CreateMainPanel(App& app);

// Puts `path` into the file field and smffile, scans it, refills the list
// and shows track 0's name in the title field.
void LoadSourceFile(App& app, const std::string& path);
void FillTrackList(App& app);

// The engine's reports; both repaint at once (the message loop waits).
void PanelReportProgress(App& app, int position);
void PanelReportTrackResult(App& app, int track, int32_t newLength, std::optional<int32_t> percent);

}  // namespace velmora

#endif
