/*
 * Runs four scenarios against the program, each with a session of its own: prepare the settings,
 * write the input files, launch, drive the windows by messages, end the program and compare the
 * INI it leaves. An IniLines list holds the expected settings and is edited to mirror what the
 * scenario changed. Steps within a scenario build on the files, field text and window state left
 * by earlier ones, so they can't be reordered freely. A failed preparation or launch ends the
 * scenario, while a failed check is often just reported and the run goes on.
 */
#include "tests/win32/gui_runs.h"

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "job/work_dir.h"
#include "resources/resource.h"
#include "tests/win32/gui_checks.h"
#include "tests/win32/gui_files.h"
#include "tests/win32/gui_remote.h"
#include "tests/win32/gui_windows.h"

#ifndef VELMORA_WEB_BASE
#error "VELMORA_WEB_BASE comes from the build, the same value the program is built with"
#endif

namespace velmora::gui {

namespace {

constexpr DWORD kDialogTimeoutMs = 10000;
constexpr DWORD kShellTimeoutMs = 20000;
constexpr char kUpdatePage[] = "sp.cgi?pid=velmp&ver=110";

// The explicit length is needed because the data begins with a zero byte, at which a plain C
// string would end.
const std::string kTempoEvent("\x00\xFF\x51\x03\x07\xA1\x20", 7);

// A format 1 song: a conductor track with the title, a named track and an
// unnamed one.
const std::vector<std::string> kSongNames = {"テスト曲", "ピアノ", ""};
// Takes its names from kSongNames, which the row checks use as well, so file and expectation can't
// drift apart.
std::string SongFile() {
  return MakeSmf(1, {{kSongNames[0], kTempoEvent},
                     {kSongNames[1], BusyEvents(0, 60, 8)},
                     {kSongNames[2], BusyEvents(1, 48, 5)}});
}

const std::vector<std::string> kMelodyNames = {"メロディ"};
std::string MelodyFile() { return MakeSmf(0, {{kMelodyNames[0], BusyEvents(2, 64, 6)}}); }

// The 18 keys in the order the program writes them, with these values.
IniLines IniOf(const std::string& smffile, const std::string& xpos, const std::string& ypos) {
  // Most switches here are off at "-1" and on at "0", as the box states in RunConversions show;
  // mac is the other way round, off at "0" and on at "-1". With these defaults all engine boxes
  // are clear, which is also what RunFirstStart expects.
  return {{"smffile", smffile}, {"mac", "0"},       {"n", "-1"},          {"rsflg", "-1"},
          {"delcp", "-1"},      {"delkp", "-1"},    {"innoteoff", "-1"},  {"p", "-1"},
          {"play", "-1"},       {"delmulti", "-1"}, {"deltext", "-1"},    {"useuex", "-1"},
          {"delnoteoff", "-1"}, {"newmiddir", ""},  {"playerfile", ""},   {"xpos", xpos},
          {"ypos", ypos},       {"comp", "1"}};
}

// Changes values in place, so the key order stays as IniOf set it. A key that is not in the list
// is ignored without a sign, so a misspelt one leaves the expectation as it was.
void Set(IniLines& lines, const std::string& key, const std::string& value) {
  for (auto& line : lines) {
    if (line.first == key) line.second = value;
  }
}

// The scenarios use this both to choose the source of the next save and to fix the smffile value
// that the INI must hold after the exit.
void SetFileField(Session& session, const std::string& text) {
  SetText(GetDlgItem(session.panel(), IDC_FILE_FIELD), text);
}

// The names the WorkDir holds besides its lock, empty when it holds nothing else.
std::string WorkDirFiles(const Session& session) {
  // Each name gets a space behind it, so the result works both as a test for emptiness and as the
  // detail text of a failed check.
  std::string names;
  if (session.workDir().empty()) return names;
  for (const std::string& name : List(session.workDir(), "*")) {
    if (name != kWorkDirLock) names += name + " ";
  }
  return names;
}

// Work dirs in the temporary folder before the program starts: one of a
// run that was killed (its lock file free, a temporary file left) and one
// of a run that still lives (the driver holds its lock, as a run does).
class LeftWorkDirs {
 public:
  // To be constructed before the program is launched, since the removal under test happens at
  // start-up.
  explicit LeftWorkDirs(const Session& session)
      : dead_(session.tempDir() + "\\velmtmp997"), living_(session.tempDir() + "\\velmtmp998") {
    CreateDirectoryA(dead_.c_str(), nullptr);
    WriteBytes(dead_ + "\\" + kWorkDirLock, "");
    WriteBytes(dead_ + "\\vel1A.tmp", "left by a run that was killed");
    CreateDirectoryA(living_.c_str(), nullptr);
    // Share mode 0 makes a second open fail for as long as this handle lives, which marks the
    // folder as in use. The lock in the other folder has no such handle on it.
    lock_ = CreateFileA((living_ + "\\" + kWorkDirLock).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ~LeftWorkDirs() {
    // The handle has to be closed first: it was opened without delete sharing, so the lock file,
    // and with it the folder, could not be removed while it is open.
    CloseHandle(lock_);
    RemoveTree(living_);
    RemoveTree(dead_);
  }

  // After the program's start: the dead run's dir is gone, the living one's stays.
  void Check(Report& report, const std::string& run) const {
    // Checked first because without the lock the folder would not stand for a living run and the
    // last check below would prove nothing.
    report.Check(lock_ != INVALID_HANDLE_VALUE, run + ": the driver holds the lock of a living run's work dir");
    report.Check(!Exists(dead_), run + ": the work dir of a killed run is removed at start-up");
    report.Check(Exists(living_ + "\\" + kWorkDirLock) && Exists(living_),
                 run + ": the work dir of a run that lives is left alone");
  }

 private:
  std::string dead_;
  std::string living_;
  HANDLE lock_;
};

// The job deletes its temporary files after the last message box has
// closed; the driver may look a moment before that, so it waits a little.
void CheckWorkDirEmpty(Report& report, const Session& session, const std::string& what) {
  // The outcome of the wait is not used; the names are listed afresh below, so a failure shows
  // which files are left.
  WaitUntil([&] { return WorkDirFiles(session).empty(); }, 5000);
  const std::string left = WorkDirFiles(session);
  report.Check(left.empty(), what + ": no temporary file left in the WorkDir", left);
}

// An address counts only as a whole line in double quotes, so the base address is not taken as
// found in the line of a longer address that starts with it.
bool UrlLogged(const std::string& log, const std::string& url) {
  const std::string text = ReadBytes(log);
  const std::string line = "\"" + url + "\"";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may have no newline; it then runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string got = text.substr(at, end - at);
    // The carriage return goes first and the spaces before it next, so a line ending in a space
    // and \r\n still matches.
    if (!got.empty() && got.back() == '\r') got.pop_back();
    while (!got.empty() && got.back() == ' ') got.pop_back();
    if (got == line) return true;
    at = end + 1;
  }
  return false;
}

void CheckAboutBox(Report& report, Session& session, const DialogScale& scale, int closeWith,
                   bool shot) {
  // Posted, not sent: the command opens a modal box, and a sent message would not be answered
  // until that box closes.
  PostMessageA(session.main(), WM_COMMAND, IDM_ABOUT, 0);
  HWND about = WaitForCaption(session.main(), kAboutCaption, kDialogTimeoutMs);
  if (!report.Check(about != nullptr, "About box opens with caption \"" + std::string(kAboutCaption) + "\"")) {
    // Clears away a box that came up with another caption, so that it can't block the steps that
    // follow.
    session.DismissDialogs();
    return;
  }
  CheckLayout(report, "About box", about, scale, kAboutTemplate);
  HWND group = FindWindowExA(about, nullptr, "Button", "");
  // The button type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared as a whole.
  report.Check(group && (GetWindowLongA(group, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX,
               "About box has a group box without text");
  bool icon = false;
  for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    icon = icon || (ClassOf(child) == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON);
  }
  report.Check(icon, "About box shows the icon");
  if (shot) session.Shot("about_box", about);
  if (closeWith == IDOK) {
    Send(GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
  } else {
    // The command goes to the dialog itself, so no button with this id has to exist.
    PostMessageA(about, WM_COMMAND, closeWith, 0);
  }
  report.Check(WaitGone(about, kDialogTimeoutMs),
               std::string("About box closes with ") + (closeWith == IDOK ? "OK" : "IDCANCEL (Esc, close box)"));
  ExpectNoDialog(report, session, "About box");
}

void CheckWebPages(Report& report, Session& session, const DriverOptions& options) {
  if (!report.Check(!options.urlLog.empty(), "web-address stub log known (WINE_URL_LOG)")) return;
  const std::string base = VELMORA_WEB_BASE;
  PostMessageA(session.main(), WM_COMMAND, IDM_HOME_PAGE, 0);
  // The address reaches the log some time after the command was posted, so the log is polled
  // instead of read once.
  bool logged = WaitUntil([&] { return UrlLogged(options.urlLog, base); }, kShellTimeoutMs);
  report.Check(logged, "IDM_HOME_PAGE opens " + base, "log: " + Printable(ReadBytes(options.urlLog)));
  PostMessageA(session.main(), WM_COMMAND, IDM_UPDATE_PAGE, 0);
  logged = WaitUntil([&] { return UrlLogged(options.urlLog, base + kUpdatePage); }, kShellTimeoutMs);
  report.Check(logged, "IDM_UPDATE_PAGE opens " + base + kUpdatePage,
               "log: " + Printable(ReadBytes(options.urlLog)));
  ExpectNoDialog(report, session, "web pages");
}

// Conversions in place: completion, backup, rows; the overwrite question
// answered No (through F5), then Yes.
void CheckInPlace(Report& report, Session& session, const std::string& original) {
  const std::string song = session.File("song1.mid");
  const std::string backup = session.File("song1.mi_");

  PostMessageA(session.main(), WM_COMMAND, IDM_SAVE, 0);
  if (!report.Check(WaitForMessageBox(session.main(), 60000) != nullptr, "IDM_SAVE: a message comes")) return;
  // Read while the box is still open, because the expected text of the box is built from the
  // source and the result.
  const std::string once = ReadBytes(song);
  report.Check(ReadBytes(backup) == original, "IDM_SAVE: song1.mi_ holds the source unchanged");
  report.Check(once.compare(0, 4, "MThd") == 0 && TrackLengths(once).size() == 3 && once.size() < original.size(),
               "IDM_SAVE: song1.mid is a smaller SMF with 3 tracks",
               Format("%u -> %u bytes", static_cast<unsigned>(original.size()), static_cast<unsigned>(once.size())));
  AnswerMessageBox(report, session, "IDM_SAVE", DoneText(original, once), IDOK, "message_box");
  ExpectNoDialog(report, session, "IDM_SAVE");
  CheckRows(report, session, "after IDM_SAVE", kSongNames, 1, original, once);
  report.Equal("after IDM_SAVE: progress bar", 0,
               Send(GetDlgItem(session.panel(), IDC_PROGRESS), PBM_GETPOS, 0, 0));
  CheckWorkDirEmpty(report, session, "after IDM_SAVE");
  session.Shot("after_conversion", session.main());

  // F5 does what IDM_SAVE does; the backup exists now.
  PostMessageA(session.main(), WM_KEYDOWN, VK_F5, 0x003F0001);
  AnswerMessageBox(report, session, "F5 again", Format(kOverwriteFormat, backup.c_str()), IDNO);
  ExpectNoDialog(report, session, "F5 again, answered No");
  report.Check(ReadBytes(song) == once && ReadBytes(backup) == original,
               "answered No: song1.mid and song1.mi_ unchanged");
  CheckWorkDirEmpty(report, session, "answered No");

  PostMessageA(session.main(), WM_COMMAND, IDM_SAVE, 0);
  AnswerMessageBox(report, session, "IDM_SAVE third time", Format(kOverwriteFormat, backup.c_str()), IDYES);
  // The completion box marks the end of the second conversion, so song1.mid is read only after it
  // has appeared.
  if (!WaitForMessageBox(session.main(), 60000)) {
    report.Check(false, "answered Yes: the completion message comes");
    return;
  }
  const std::string twice = ReadBytes(song);
  AnswerMessageBox(report, session, "answered Yes", DoneText(once, twice), IDOK);
  // The backup moves on by one generation: the second conversion read the once-converted file, so
  // that is what song1.mi_ holds now, and the first source is no longer on disk.
  report.Check(ReadBytes(backup) == once, "answered Yes: song1.mi_ holds the once-converted file");
  report.Check(twice.compare(0, 4, "MThd") == 0 && TrackLengths(twice).size() == 3,
               "answered Yes: song1.mid is the twice-converted SMF");
  ExpectNoDialog(report, session, "answered Yes");
}

void CheckNotSmf(Report& report, Session& session) {
  const std::string bad = session.File("bad.mid");
  const std::string bytes = ReadBytes(bad);
  // The field still names bad.mid when this function ends, so a later step that saves must set its
  // own source, as CheckSaveAs does.
  SetFileField(session, bad);
  PostMessageA(session.main(), WM_COMMAND, IDM_SAVE, 0);
  AnswerMessageBox(report, session, "not an SMF", Format(kNotSmfFormat, bad.c_str()), IDOK);
  ExpectNoDialog(report, session, "not an SMF");
  report.Check(ReadBytes(bad) == bytes && !Exists(session.File("bad.mi_")),
               "not an SMF: bad.mid unchanged, no backup made");
  CheckWorkDirEmpty(report, session, "not an SMF");
}

// Recognises the dialog by its file name box, so the match does not depend on the caption and
// passes over message boxes without such a control.
HWND WaitForSaveDialog(Session& session) {
  return WaitForOwnedDialog(
      session.main(), [](HWND dialog) { return GetDlgItem(dialog, kFileNameBoxId) != nullptr; },
      kDialogTimeoutMs);
}

void CheckSaveAs(Report& report, Session& session) {
  const std::string song = session.File("song1.mid");
  const std::string saved = session.File("saved.mid");
  SetFileField(session, song);
  // CheckInPlace has converted song1.mid by now, so the comparison needs its present bytes and not
  // the ones the scenario wrote at first.
  const std::string source = ReadBytes(song);

  PostMessageA(session.main(), WM_COMMAND, IDM_SAVE_AS, 0);
  HWND dialog = WaitForSaveDialog(session);
  if (report.Check(dialog != nullptr, "IDM_SAVE_AS: save dialog opens")) {
    const std::string name = ItemText(dialog, kFileNameBoxId);
    // Only the end is compared, so a bare name and a full path both pass. 9 is the length of
    // "song1.mid", and the size test keeps the start position from wrapping below zero for a
    // shorter text.
    report.Check(name.size() >= 9 && name.compare(name.size() - 9, 9, "song1.mid") == 0,
                 "IDM_SAVE_AS: save dialog starts with the source's name", "\"" + name + "\"");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    report.Check(WaitGone(dialog, kDialogTimeoutMs), "IDM_SAVE_AS: save dialog cancelled");
    ExpectNoDialog(report, session, "save dialog cancelled");
    report.Check(!Exists(saved), "save dialog cancelled: no file written");
    CheckWorkDirEmpty(report, session, "save dialog cancelled");
  }

  PostMessageA(session.main(), WM_COMMAND, IDM_SAVE_AS, 0);
  dialog = WaitForSaveDialog(session);
  if (!report.Check(dialog != nullptr, "IDM_SAVE_AS again: save dialog opens")) return;
  // No file has this name yet, so there is nothing to ask about overwriting, and the first message
  // box should be the completion message.
  SetText(GetDlgItem(dialog, kFileNameBoxId), saved);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  if (!report.Check(WaitForMessageBox(session.main(), 60000) != nullptr,
                    "save dialog with a new name: a message comes")) {
    session.DismissDialogs();
    return;
  }
  const std::string written = ReadBytes(saved);
  AnswerMessageBox(report, session, "saved as a new file", DoneText(source, written), IDOK);
  report.Check(written.compare(0, 4, "MThd") == 0, "saved.mid written as an SMF");
  report.Check(ReadBytes(song) == source, "save as: the source stays untouched");
  ExpectNoDialog(report, session, "save as");
}

void CheckNoFocusNoDialog(Report& report, Session& session) {
  SetListFocus(session.remote(), session.list(), -1, false);
  report.Equal("no focused row", -1, FocusedListRow(session.list()));
  bool answered = false;
  // Sent on purpose, unlike the commands that open a dialog: a modal dialog would hold the answer
  // back, so an answer within 3 seconds shows that the command did not wait in one.
  Send(session.main(), WM_COMMAND, IDM_TRACK_SETTINGS, 0, &answered, 3000);
  report.Check(answered, "IDM_TRACK_SETTINGS without a focused row returns at once");
  ExpectNoDialog(report, session, "IDM_TRACK_SETTINGS without a focused row");
}

}  // namespace

void RunConversions(Report& report, const DriverOptions& options) {
  Session session(report, options, "main");
  const std::string song = session.File("song1.mid");
  IniLines ini = IniOf(song, "100", "80");
  // These four and mac are switched on. The same set is expected as ticked in state.engineChecks
  // below, and delcp and p also in the track dialog, so a change here has to be made there too.
  for (const char* on : {"rsflg", "delcp", "p", "deltext"}) Set(ini, on, "0");
  Set(ini, "mac", "-1");
  // Both paths are set although fixed output and playing afterwards stay off, which checks that
  // the texts are shown and written back whatever their switches say.
  Set(ini, "newmiddir", "C:\\guitest\\out\\fixed.mid");
  Set(ini, "playerfile", "C:\\players\\player.exe");
  if (!session.Prepare(MakeIni("davezid", ini))) return;
  const std::string original = SongFile();
  WriteBytes(song, original);
  WriteBytes(session.File("bad.mid"), "<html><body>This is not a MIDI file.</body></html>\r\n");
  if (!session.Launch()) return;

  CheckMainWindow(report, session, 100, 80);
  // Filled in by CheckPanel and needed by the dialog checks further down, so the panel has to be
  // checked before them.
  DialogScale scale;
  CheckPanel(report, session, &scale);
  CheckFields(report, session, "start-up", song, kSongNames[0]);
  CheckRows(report, session, "start-up", kSongNames, 1, original, "");
  session.Shot("main_window", session.main());

  CheckNoFocusNoDialog(report, session);
  CheckTrackDialog(report, session, "track 1", 0, 1,
                   {{IDC_TRACK_DELCP, true}, {IDC_TRACK_DELKP, false}, {IDC_TRACK_P, true},
                    {IDC_TRACK_DELMULTI, false}, {IDC_TRACK_INNOTEOFF, false}, {IDC_TRACK_DELNOTEOFF, false}},
                   scale, true);
  SheetState state;
  state.engineChecks = {{IDC_DELCP, true},     {IDC_MAC, true},     {IDC_DELKP, false},
                        {IDC_P, true},         {IDC_DELMULTI, false}, {IDC_INNOTEOFF, false},
                        {IDC_RSFLG, true},     {IDC_DELTEXT, true}, {IDC_USEUEX, false},
                        {IDC_DELNOTEOFF, false}};
  state.fixedOutput = false;
  state.playAfter = false;
  state.comp = true;
  state.newmiddir = IniValue(ini, "newmiddir");
  state.playerfile = IniValue(ini, "playerfile");
  CheckOptionsSheet(report, session, "options", state, scale, true);
  CheckAboutBox(report, session, scale, IDOK, true);

  // No MIDI device here: the preview must stay silent either way.
  for (int button : {IDC_PLAY, IDC_STOP, IDC_STOP}) {
    // The second IDC_STOP covers a stop when playing has already been stopped.
    Send(GetDlgItem(session.panel(), button), BM_CLICK, 0, 0);
  }
  ExpectNoDialog(report, session, "preview play and stop");
  report.Check(Settle(session.main()), "preview play and stop: program still answers");

  CheckInPlace(report, session, original);
  CheckNotSmf(report, session);
  CheckSaveAs(report, session);
  CheckWebPages(report, session, options);

  // The exit stores the field's text as smffile, so it must name the song that `ini` holds.
  SetFileField(session, song);
  // Moves the window by 20 and 10 pixels from (100, 80), so the INI can tell the position at exit
  // from the one at start.
  SetWindowPos(session.main(), nullptr, 120, 90, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle(session.main());
  PostMessageA(session.main(), WM_COMMAND, IDM_EXIT, 0);
  session.ExpectExit("IDM_EXIT");
  // Cancel kept delcp; the position is where the window was at the end.
  Set(ini, "xpos", "120");
  Set(ini, "ypos", "90");
  CheckIni(report, "main: INI", session.IniPath(), ini);
}

void RunFirstStart(Report& report, const DriverOptions& options) {
  Session session(report, options, "first_start");
  if (!session.Prepare("")) return;
  // The name has characters outside ASCII and an upper-case extension, so the load depends on the
  // UTF-16 path arriving intact and on the extension being matched without regard to case.
  const std::string melody = session.File("メロディ.MID");
  const std::string melodyBytes = MelodyFile();
  WriteBytes(melody, melodyBytes);
  // Both files hold the same valid MIDI bytes as the one that loads, so only their names can be
  // the reason for ignoring them.
  WriteBytes(session.File("notes.txt"), melodyBytes);
  WriteBytes(session.File("song.midi"), melodyBytes);
  if (!session.Launch()) return;

  CheckMainWindow(report, session, 32, 32);
  DialogScale scale = ScaleOf(session.panel(), kPanelWidth, kPanelHeight);
  CheckFields(report, session, "no INI", "\\", "");
  report.Equal("no INI: track list rows", 0, ListRowCount(session.list()));
  SheetState defaults;
  for (int id : {IDC_DELCP, IDC_MAC, IDC_DELKP, IDC_P, IDC_DELMULTI, IDC_INNOTEOFF, IDC_RSFLG,
                 IDC_DELTEXT, IDC_USEUEX, IDC_DELNOTEOFF}) {
    defaults.engineChecks.emplace_back(id, false);
  }
  defaults.fixedOutput = false;
  defaults.playAfter = false;
  defaults.comp = true;
  CheckOptionsSheet(report, session, "defaults", defaults, scale, false);

  report.Check(DropFile(session.process(), session.main(), melody), "drop メロディ.MID sent");
  // The drop is posted, so the success of DropFile means just that it was queued; the text of the
  // field shows that it was handled.
  report.Check(WaitUntil([&] { return ItemText(session.panel(), IDC_FILE_FIELD) == melody; }, kDialogTimeoutMs),
               "drop of a .MID file loads it");
  Settle(session.main());
  CheckFields(report, session, "dropped .MID", melody, kMelodyNames[0]);
  CheckRows(report, session, "dropped format 0", kMelodyNames, 0, melodyBytes, "");
  for (const char* other : {"notes.txt", "song.midi"}) {
    report.Check(DropFile(session.process(), session.main(), session.File(other)),
                 std::string("drop ") + other + " sent");
    // An ignored drop gives no sign to wait for. The first Settle lets the posted drop be handled,
    // the pause gives a delayed effect time to show, and the second Settle lets that be handled
    // before the old values are checked.
    Settle(session.main());
    Sleep(200);
    Settle(session.main());
    CheckFields(report, session, std::string("dropped ") + other + " ignored", melody, kMelodyNames[0]);
    report.Equal(std::string("dropped ") + other + ": rows", 1, ListRowCount(session.list()));
  }
  CheckTrackDialog(report, session, "format 0 track", 0, 0,
                   {{IDC_TRACK_DELCP, false}, {IDC_TRACK_DELKP, false}, {IDC_TRACK_P, false},
                    {IDC_TRACK_DELMULTI, false}, {IDC_TRACK_INNOTEOFF, false}, {IDC_TRACK_DELNOTEOFF, false}},
                   scale, false);

  PostMessageA(session.main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  session.ExpectExit("SC_CLOSE");
  // The dropped file has become smffile, and the window, which was not moved, saves the (32, 32)
  // it opened at.
  CheckIni(report, "first start: INI", session.IniPath(), IniOf(melody, "32", "32"));
}

void RunResetPosition(Report& report, const DriverOptions& options) {
  Session session(report, options, "reset_position");
  const std::string song = session.File("song1.mid");
  // RunKeepPosition uses the same x of 3000 with a y of 100 and expects it to be kept, so the two
  // runs together show that x alone does not cause the reset.
  if (!session.Prepare(MakeIni("davezid", IniOf(song, "3000", "3000")))) return;
  WriteBytes(song, SongFile());
  if (!session.Launch()) return;

  RECT window = {};
  GetWindowRect(session.main(), &window);
  report.Check(window.left == 0 && window.top == 0, "saved (3000, 3000) opens at (0, 0)",
               Format("at %ld,%ld", window.left, window.top));
  CheckFields(report, session, "reset position", song, kSongNames[0]);
  CheckAboutBox(report, session, ScaleOf(session.panel(), kPanelWidth, kPanelHeight), IDCANCEL, false);

  // OK on the sheet stores the engine page's boxes.
  PostMessageA(session.main(), WM_COMMAND, IDM_OPTIONS, 0);
  HWND sheet = WaitForCaption(session.main(), kOptionsCaption, kDialogTimeoutMs);
  if (report.Check(sheet != nullptr, "options sheet opens for OK")) {
    // The boxes are children of the page, not of the sheet, so the page window has to be fetched
    // first. This relies on the engine page being the one shown when the sheet opens.
    HWND engine = reinterpret_cast<HWND>(Send(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    Send(GetDlgItem(engine, IDC_DELKP), BM_CLICK, 0, 0);
    PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    report.Check(WaitGone(sheet, kDialogTimeoutMs), "options sheet closes on OK");
  }

  const std::string pattern = session.dir() + "\\*.mid";
  // A pattern instead of a file name: the exit is expected to store the field's text as it stands,
  // whether or not it names a file.
  SetFileField(session, pattern);
  // The click ends the program, so an answer may fail to come. The wait is short, its outcome is
  // dropped, and ExpectExit gives the verdict.
  Send(GetDlgItem(session.panel(), IDC_QUIT), BM_CLICK, 0, 0, nullptr, 3000);
  session.ExpectExit("the panel's IDC_QUIT");
  // The position saved is the corrected (0, 0), not the (3000, 3000) read at start.
  IniLines expected = IniOf(pattern, "0", "0");
  // The box was clear at "-1", and the single click followed by OK turned it on, which is stored
  // as "0".
  Set(expected, "delkp", "0");
  CheckIni(report, "panel exit: INI", session.IniPath(), expected);
}

void RunKeepPosition(Report& report, const DriverOptions& options) {
  Session session(report, options, "keep_position");
  const std::string song = session.File("song1.mid");
  IniLines ini = IniOf(song, "3000", "100");
  Set(ini, "comp", "2");  // only 1 shows the completion message
  if (!session.Prepare(MakeIni("davezid", ini))) return;
  const std::string original = SongFile();
  WriteBytes(song, original);
  // Stands between Prepare and Launch so that the folders exist when the program starts. As it is
  // declared after the session it is destroyed before it, which frees the lock and removes the
  // folders first.
  const LeftWorkDirs left(session);
  if (!session.Launch()) return;
  left.Check(report, "keep_position");

  RECT window = {};
  GetWindowRect(session.main(), &window);
  report.Check(window.left == 3000 && window.top == 100, "saved (3000, 100) is used unchanged",
               Format("at %ld,%ld", window.left, window.top));
  PostMessageA(session.main(), WM_KEYDOWN, VK_F5, 0x003F0001);
  // There is no completion message to wait for, so a backup equal to the source serves as the sign
  // that the conversion has got that far.
  report.Check(WaitUntil([&] { return ReadBytes(session.File("song1.mi_")) == original; }, 60000),
               "comp 2, F5: converted with its backup");
  CheckWorkDirEmpty(report, session, "comp 2, F5");
  ExpectNoDialog(report, session, "comp 2: no completion message");
  // Alt+F4 reaches the window as a system key-down of F4.
  PostMessageA(session.main(), WM_SYSKEYDOWN, VK_F4, 0x203E0001);
  session.ExpectExit("Alt+F4");
  // The list is the one the run started from, so the position (3000, 100) and the comp value 2
  // must come through load and save unchanged.
  CheckIni(report, "Alt+F4: INI", session.IniPath(), ini);
}

}  // namespace velmora::gui
