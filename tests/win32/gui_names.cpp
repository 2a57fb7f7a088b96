// File names and track names that code page 932 cannot hold, on every code
// page the driver runs under: "Für Elise ♪.mid" and a name with an emoji
// (a surrogate pair in UTF-16) loaded by drag and drop and through the open
// dialog, converted in place with the backup beside them and saved as
// another such name, the file field
// whole before and after a restart; track names stored as UTF-8, code page
// 932 and Latin-1, shown by the one rule.
#include "tests/win32/gui_runs.h"

#include <commctrl.h>

#include "resources/resource.h"
#include "tests/win32/gui_checks.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_remote.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

namespace {

constexpr DWORD kDialogTimeoutMs = 10000;

// The title in UTF-8, a track named in code page 932 (ピアノ) and one in
// Latin-1 (Für), and how each must show.
const std::vector<std::string> kStoredNames = {"F\xC3\xBCr Elise \xE2\x99\xAA", "\x83\x73\x83\x41\x83\x6D",
                                               "F\xFCr"};
const std::vector<std::string> kShownNames = {"Für Elise ♪", "ピアノ", "Für"};

std::string NamesFile() {
  return MakeSmf(1, {{kStoredNames[0], ""}, {kStoredNames[1], BusyEvents(0, 60, 8)},
                     {kStoredNames[2], BusyEvents(1, 48, 5)}});
}

// Converts what the file field names with F5 and checks the result and
// the backup beside it.
void ConvertInPlace(Report& report, Session& session, const std::string& what, const std::string& path,
                    const std::string& backup, const std::string& source, const char* shot) {
  PostMessageW(session.main(), WM_COMMAND, IDM_SAVE, 0);
  if (!report.Check(WaitForMessageBox(session.main(), 60000) != nullptr, what + ": a message comes")) return;
  const std::string converted = ReadBytes(path);
  AnswerMessageBox(report, session, what, DoneText(source, converted), IDOK, shot);
  report.Check(ReadBytes(backup) == source, what + ": the backup beside it holds the source", backup);
  report.Check(converted.compare(0, 4, "MThd") == 0 && TrackLengths(converted).size() == 3,
               what + ": the converted SMF in its place");
}

}  // namespace

void RunNames(Report& report, const DriverOptions& options) {
  Session session(report, options, "names");
  if (!session.Prepare("")) return;
  const std::string source = NamesFile();
  const std::string elise = session.File("Für Elise ♪.mid");
  const std::string emoji = session.File("Piano \xF0\x9F\x8E\xB9 études.mid");
  WriteBytes(elise, source);
  WriteBytes(emoji, source);
  if (!session.Launch()) return;

  report.Check(DropFile(session.process(), session.main(), elise), "names: drop Für Elise ♪.mid sent");
  report.Check(WaitUntil([&] { return ItemText(session.panel(), IDC_FILE_FIELD) == elise; }, kDialogTimeoutMs),
               "names: the drop loads Für Elise ♪.mid");
  Settle(session.main());
  CheckFields(report, session, "names: dropped", elise, kShownNames[0]);
  CheckRows(report, session, "names: UTF-8, code page 932 and Latin-1 track names", kShownNames, 1, source, "");
  session.Shot("names_main", session.main());
  ConvertInPlace(report, session, "names: Für Elise ♪.mid", elise, session.File("Für Elise ♪.mi_"), source,
                 "names_done");

  PostMessageW(session.main(), WM_COMMAND, IDM_OPEN, 0);
  HWND dialog = WaitForOwnedDialog(
      session.main(), [](HWND d) { return GetDlgItem(d, kFileNameBoxId) != nullptr; }, kDialogTimeoutMs);
  if (report.Check(dialog != nullptr, "names: the open dialog opens")) {
    SetText(GetDlgItem(dialog, kFileNameBoxId), emoji);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    report.Check(WaitUntil([&] { return ItemText(session.panel(), IDC_FILE_FIELD) == emoji; }, kDialogTimeoutMs),
                 "names: the open dialog loads the name with an emoji");
    Settle(session.main());
    CheckFields(report, session, "names: opened", emoji, kShownNames[0]);
    ConvertInPlace(report, session, "names: the emoji name", emoji, session.File("Piano \xF0\x9F\x8E\xB9 études.mi_"),
                   source, nullptr);
  }
  // Save As to a new name of the same kind.
  const std::string saved = session.File("Für \xF0\x9F\x8E\xB9 saved.mid");
  PostMessageW(session.main(), WM_COMMAND, IDM_SAVE_AS, 0);
  dialog = WaitForOwnedDialog(
      session.main(), [](HWND d) { return GetDlgItem(d, kFileNameBoxId) != nullptr; }, kDialogTimeoutMs);
  if (report.Check(dialog != nullptr, "names: the save dialog opens")) {
    SetText(GetDlgItem(dialog, kFileNameBoxId), saved);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    if (report.Check(WaitForMessageBox(session.main(), 60000) != nullptr, "names: Save As: a message comes")) {
      const std::string written = ReadBytes(saved);
      AnswerMessageBox(report, session, "names: Save As", DoneText(ReadBytes(emoji), written), IDOK, nullptr);
      report.Check(TrackLengths(written).size() == 3, "names: Save As writes the new name", saved);
    }
  }
  PostMessageW(session.main(), WM_COMMAND, IDM_EXIT, 0);
  session.ExpectExit("names: IDM_EXIT");
  report.Check(IniIsUnicode(session.IniPath()), "names: the INI file is kept in Unicode");
  report.Equal("names: INI: smffile", emoji, IniValue(ReadIniSection(session.IniPath(), "davezid"), "smffile"));

  if (!session.Launch()) return;
  CheckFields(report, session, "names: after a restart", emoji, kShownNames[0]);
  PostMessageW(session.main(), WM_COMMAND, IDM_EXIT, 0);
  session.ExpectExit("names: IDM_EXIT after the restart");
}

}  // namespace velmora::gui
