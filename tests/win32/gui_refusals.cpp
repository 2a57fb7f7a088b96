// Files the program leaves as they are, each with its message box: a fixed
// output path longer than its field, a folder the file field names, a file
// another program holds open, a result that would be larger than its
// source. In the display language's texts, with a screenshot of each box.
#include "tests/win32/gui_runs.h"

#include <prsht.h>

#include <string>

#include "resources/resource.h"
#include "tests/win32/gui_checks.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_windows.h"

namespace velmora::gui {

namespace {

constexpr DWORD kDialogTimeoutMs = 10000;

// What the user must see, "%s" the path; written down here apart from the
// program's texts.
struct RefusalTexts {
  const char* pathTooLong;
  const char* folder;
  const char* cannotRead;
  const char* notSmaller;  // "%s" the source, "%ld" the bytes it would grow by
  const char* shotSuffix;
};

const RefusalTexts kJapanese = {
    "\nパス %s は長すぎます（259 文字まで）。\n変換に失敗しました",
    "\n%s はフォルダーです。変換しませんでした。",
    "\nMIDファイル %s が読めません。\n変換に失敗しました",
    "\nMIDファイル %s は元のままにしました。\n変換結果は %ldBytes大きくなります。",
    "",
};
const RefusalTexts kEnglish = {
    "\nThe path %s is too long (259 characters at most).\nThe conversion failed.",
    "\n%s is a folder; it was not converted.",
    "\nThe MIDI file %s cannot be read.\nThe conversion failed.",
    "\nThe MIDI file %s was left as it was:\nthe result would be %ld byte larger.",
    "_en",
};

// A note whose note-off runs its status across a text event: with no rule
// on, the result must write the status again, one byte more.
std::string GrowingFile() { return MakeSmf(0, {{"", std::string("\x00\x90\x3C\x40\x00\xFF\x01\x00\x00\x3C\x00", 11)}}); }

void Convert(Session& session, const std::string& fileField) {
  SetText(GetDlgItem(session.panel(), IDC_FILE_FIELD), fileField);
  PostMessageW(session.main(), WM_COMMAND, IDM_SAVE, 0);
}

// Turns the fixed output file off on the options sheet's file page (OK).
void ConvertInPlaceFromNowOn(Report& report, Session& session, const std::string& what) {
  PostMessageW(session.main(), WM_COMMAND, IDM_OPTIONS, 0);
  HWND sheet = WaitForOwnedDialog(session.main(), [](HWND) { return true; }, kDialogTimeoutMs);
  if (!report.Check(sheet != nullptr, what + ": options sheet opens")) return;
  SendMessageW(sheet, PSM_SETCURSEL, 1, 0);
  HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  SendMessageW(GetDlgItem(page, IDC_FIXED_OUTPUT), BM_CLICK, 0, 0);
  PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  report.Check(WaitGone(sheet, kDialogTimeoutMs), what + ": options sheet closes on OK");
}

void RunRefusalsIn(Report& report, const DriverOptions& options, const std::string& name, const RefusalTexts& texts) {
  Session session(report, options, name);
  const std::string song = session.File("song.mid");
  // No rule on; the fixed output file a path of 300 characters.
  const std::string longPath = session.dir() + "\\" + std::string(300 - session.dir().size() - 5, 'a') + ".mid";
  const IniLines ini = {{"smffile", song}, {"n", "0"}, {"newmiddir", longPath}, {"comp", "1"}};
  if (!session.Prepare(MakeIni("davezid", ini))) return;
  const std::string song0 = MakeSmf(0, {{"", BusyEvents(0, 60, 4)}});
  WriteBytes(song, song0);
  const std::string grows = session.File("grows.mid");
  const std::string growing = GrowingFile();
  WriteBytes(grows, growing);
  const std::string folder = session.File("folder.mid");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string locked = session.File("locked.mid");
  WriteBytes(locked, song0);
  if (!session.Launch()) return;
  const std::string suffix = texts.shotSuffix;

  Convert(session, song);
  AnswerMessageBox(report, session, name + ": path too long", Format(texts.pathTooLong, longPath.c_str()), IDOK,
                   ("refused_path_too_long" + suffix).c_str());
  ExpectNoDialog(report, session, name + ": path too long");
  report.Check(ReadBytes(song) == song0 && !Exists(longPath), name + ": path too long: nothing written");
  ConvertInPlaceFromNowOn(report, session, name);

  Convert(session, folder);
  AnswerMessageBox(report, session, name + ": a folder", Format(texts.folder, folder.c_str()), IDOK,
                   ("refused_folder" + suffix).c_str());
  ExpectNoDialog(report, session, name + ": a folder");

  // Held open without sharing, as another program may hold it.
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  report.Check(holder != INVALID_HANDLE_VALUE, name + ": the driver holds locked.mid");
  Convert(session, locked);
  AnswerMessageBox(report, session, name + ": cannot be read", Format(texts.cannotRead, locked.c_str()), IDOK,
                   ("refused_cannot_read" + suffix).c_str());
  ExpectNoDialog(report, session, name + ": cannot be read");
  CloseHandle(holder);
  report.Check(ReadBytes(locked) == song0 && !Exists(session.File("locked.mi_")),
               name + ": cannot be read: locked.mid unchanged, no backup");

  Convert(session, grows);
  AnswerMessageBox(report, session, name + ": not smaller", Format(texts.notSmaller, grows.c_str(), 1L), IDOK,
                   ("refused_not_smaller" + suffix).c_str());
  ExpectNoDialog(report, session, name + ": not smaller");
  report.Check(ReadBytes(grows) == growing && !Exists(session.File("grows.mi_")),
               name + ": not smaller: grows.mid unchanged, no backup");

  PostMessageW(session.main(), WM_COMMAND, IDM_EXIT, 0);
  session.ExpectExit(name + ": IDM_EXIT");
}

}  // namespace

void RunRefusals(Report& report, const DriverOptions& options) { RunRefusalsIn(report, options, "refusals", kJapanese); }

void RunEnglishRefusals(Report& report, const DriverOptions& options) {
  RunRefusalsIn(report, options, "refusals_en", kEnglish);
}

}  // namespace velmora::gui
