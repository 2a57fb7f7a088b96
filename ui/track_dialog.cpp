/*
 * Edits the conversion rules of one track, the one whose row has the focus in the track list.
 * ShowTrackDialog turns the row into a track number, checks it against the table's options and
 * runs a modal dialog on a state that lives on its stack. The boxes are filled from that track's
 * RuleSet and stored into the same entry on OK, while Cancel leaves the table as it was.
 */
#include "ui/track_dialog.h"

#include <commctrl.h>

#include <cstdio>

#include "resources/resource.h"
#include "resources/texts.h"
#include "settings/rule_table.h"
#include "ui/win_helpers.h"

namespace velmora {

namespace {

struct TrackDialogState {
  TrackTable* table;
  int selectedTrack;  // the focused row's index plus firstTrack
  TextColumn language;
};

RuleSet& RulesOf(TrackDialogState& state) { return state.table->options[state.selectedTrack]; }

void InitDialog(HWND dialog, TrackDialogState& state) {
  char caption[64];
  std::snprintf(caption, sizeof caption, TEXT_TRACK_CAPTION_FORMAT[state.language], state.selectedTrack);
  SetWindowString(dialog, caption);
  const RuleSet& rules = RulesOf(state);
  for (const RuleEntry& rule : kRuleTable) {
    // A rule whose trackBox is 0 has no box here. StoreRules skips it too, so its value survives
    // an OK.
    if (rule.trackBox) SetChecked(dialog, rule.trackBox, rules[rule.rule]);
  }
}

void StoreRules(HWND dialog, TrackDialogState& state) {
  RuleSet& rules = RulesOf(state);
  for (const RuleEntry& rule : kRuleTable) {
    if (rule.trackBox) rules.Set(rule.rule, IsChecked(dialog, rule.trackBox));
  }
}

INT_PTR CALLBACK TrackDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
    InitDialog(dialog, *reinterpret_cast<TrackDialogState*>(lParam));
    return TRUE;
  }
  auto* state = reinterpret_cast<TrackDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (message != WM_COMMAND || !state) return FALSE;
  switch (LOWORD(wParam)) {
    case IDOK:
      StoreRules(dialog, *state);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int FindFocusedRow(HWND trackList) {
  int rows = LvGetItemCount(trackList);
  for (int row = 0; row < rows; ++row) {
    // The focus decides, not the selection, so there is at most one such row. Without one the
    // result is -1 and no dialog opens.
    if (SendMessageW(trackList, LVM_GETITEMSTATE, row, LVIS_FOCUSED) & LVIS_FOCUSED) return row;
  }
  return -1;
}

void ShowTrackDialog(HINSTANCE instance, HWND owner, HWND trackList, TrackTable& table,
                     TextColumn language) {
  int row = FindFocusedRow(trackList);
  if (row < 0) return;
  // With firstTrack 1, row 2 edits track 3.
  TrackDialogState state = {&table, row + table.firstTrack, language};
  // The list may hold rows of a file scanned before a wildcard conversion.
  if (state.selectedTrack >= static_cast<int>(table.options.size())) return;
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_TRACK), owner, TrackDialogProc,
                  reinterpret_cast<LPARAM>(&state));
}

}  // namespace velmora
