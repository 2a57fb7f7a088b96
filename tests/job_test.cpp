// The conversion job against the POSIX platform and a scripted front end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "job/conversion_job.h"
#include "platform/engine_files.h"
#include "platform/platform.h"
#include "resources/texts.h"
#include "ui/job_texts.h"
#include "tests/job_support.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

using Kind = ScriptedUi::Kind;
using Names = std::vector<std::string>;

// A format 1 file whose second note-on can take running status: the
// conversion makes it one byte smaller.
Bytes Song(int notes = 2) {
  // Each later event is a note-on with velocity 0, which MIDI reads as a note-off. A step adds 4
  // bytes, so Song(2) is 53 bytes and Song(3) is 57; tests with several files use different counts
  // so that their contents can be told apart.
  std::string body = "00 90 3C 40";
  for (int i = 1; i < notes; ++i) body += " 10 90 3C 00";
  return Smf(1, {"00 FF 03 03 41 42 43 00 FF 2F 00", body + " 00 FF 2F 00"});
}


// The job works on the rig's own settings, table and ui objects, so a test changes those members
// in place between runs. Assigning a fresh ScriptedUi drops the messages, answers and progress of
// the run before.
class JobTest : public ::testing::Test, protected JobRig {
 protected:
  // The check comes before RemoveWorkDir, so that the removal cannot hide a file the job left in
  // the folder.
  void TearDown() override {
    // Every path through the job deletes the temporary files it made.
    EXPECT_EQ(TempFiles(), Names{}) << "temporary files left behind";
    RemoveWorkDir(workDir);
  }

  // The convert command on the file field's text, as the Windows program gives it.
  JobCounts Run(const std::string& field, Destination destination = Destination::kInPlace) {
    // Copied on every run, because many tests assign a new ScriptedUi in between and the flag
    // would be lost with the old one.
    ui.completion = settings.comp;
    // kInPlace doubles as "not given" and yields to settings.destination. A test that wants
    // another destination sets it in settings; passing kInPlace explicitly does not override a
    // kFixedFile set there.
    if (destination == Destination::kInPlace) destination = settings.destination;
    return job.ConvertMatchingFiles(field, destination);
  }
  // The expected bytes come from a separate conversion under the rules set at the moment of the
  // call. These tests therefore check where results go and what is reported, not the encoding
  // itself, and a rule changed between Run and Converted would make the two disagree.
  Bytes Converted(const Bytes& source) { return Convert(source, settings.rules).final; }
  std::string At(const std::string& name) const { return dir.File(name); }
};

TEST_F(JobTest, InPlaceKeepsTheSourceAsTheBackup) {
  WriteFile(At("A.MID"), Song());
  JobCounts counts = Run(At("A.MID"));
  EXPECT_EQ(counts.matched, 1);
  EXPECT_EQ(counts.converted, 1);
  EXPECT_EQ(ReadFile(At("A.MI_")), Song());
  EXPECT_EQ(ReadFile(At("A.MID")), Converted(Song()));
  // Guards the two checks above: if the conversion left the bytes as they were, source and result
  // would be equal and a mix-up of the two files would go unnoticed.
  EXPECT_LT(ReadFile(At("A.MID")).size(), Song().size());
  EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfo});
  ASSERT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.back(), 0);
}

// The converted file keeps the permissions of the file it replaces; a new
// output file gets those of any new file.
TEST_F(JobTest, InPlaceTheResultKeepsTheSourcesMode) {
  // With the mask fixed at 022 a new file made with 0666 comes out as 0644, whatever mask the
  // tests were started with. The old mask goes back at the end because it belongs to the whole
  // process.
  const mode_t mask = umask(022);
  auto modeOf = [](const std::string& path) {
    // The mask 07777 strips the file type bits, leaving the permissions to compare; a path that
    // cannot be read gives 0, which matches none of the expected modes.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  // 0444 is the telling case: the source has no write permission, yet it must be replaced, and
  // both the result and the backup must end up read-only.
  for (mode_t mode : {0600, 0640, 0444}) {
    SCOPED_TRACE(mode);
    WriteFile(At("A.MID"), Song());
    ASSERT_EQ(chmod(At("A.MID").c_str(), mode), 0);
    EXPECT_EQ(Run(At("A.MID")).converted, 1);
    EXPECT_EQ(modeOf(At("A.MID")), mode);
    EXPECT_EQ(modeOf(At("A.MI_")), mode);
    settings.destination = Destination::kFixedFile;
    settings.newmiddir = At("OUT.MID");
    // The backup serves as the source here. It still has the restricted mode, so 0644 on OUT.MID
    // shows that a new output does not take over its source's permissions.
    EXPECT_EQ(Run(At("A.MI_")).converted, 1);
    EXPECT_EQ(modeOf(At("OUT.MID")), 0644u);
    settings.destination = Destination::kInPlace;
    // A backup or OUT.MID left from this round would bring up the overwrite question in the next
    // one, for which no answer is scripted.
    for (const char* name : {"A.MID", "A.MI_", "OUT.MID"}) platform::DeleteFile(At(name));
  }
  umask(mask);
}

TEST_F(JobTest, ASecondConversionAnsweredNoChangesNothing) {
  WriteFile(At("A.MID"), Song());
  Run(At("A.MID"));
  const Bytes once = ReadFile(At("A.MID"));
  ui = ScriptedUi();
  // Answers are used up in the order the questions come. After this "no" the question must stay
  // the sole message: a refusal is neither a completion nor a failure.
  ui.answers = {false};
  JobCounts counts = Run(At("A.MID"));
  EXPECT_EQ(counts.converted, 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, Kind::kQuestion);
  EXPECT_EQ(ui.messages[0].text, OverwriteQuestion(At("A.MI_")));
  EXPECT_EQ(ReadFile(At("A.MID")), once);
  EXPECT_EQ(ReadFile(At("A.MI_")), Song());
  ASSERT_FALSE(ui.progress.empty());
  EXPECT_EQ(ui.progress.back(), 0);
}

TEST_F(JobTest, ASecondConversionAnsweredYesReplacesTheBackup) {
  // The backup holds one generation. After the "yes" A.MI_ contains the first run's result, and
  // Song(3) itself is no longer in the folder, as the listing with two names confirms.
  WriteFile(At("A.MID"), Song(3));
  Run(At("A.MID"));
  const Bytes once = ReadFile(At("A.MID"));
  ui = ScriptedUi();
  ui.answers = {true};
  EXPECT_EQ(Run(At("A.MID")).converted, 1);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfo}));
  EXPECT_EQ(ui.messages[0].text, OverwriteQuestion(At("A.MI_")));
  EXPECT_EQ(ReadFile(At("A.MI_")), once);
  EXPECT_EQ(ReadFile(At("A.MID")), Converted(once));
  EXPECT_EQ(ListDir(dir.path()), (Names{"A.MID", "A.MI_"}));
}

// The backup's name has the last character changed to "_", however many
// bytes that character takes.
TEST_F(JobTest, TheBackupReplacesTheLastCharacterOfTheName) {
  // In UTF-8 the note sign and the kanji take 3 bytes and the piano takes 4. Replacing one byte
  // would leave a broken sequence in the name; the last case shows that a name of one character
  // becomes just "_".
  const struct {
    const char* source;
    const char* backup;
  } cases[] = {
      {u8"Für Elise ♪.mid", u8"Für Elise ♪.mi_"},
      {u8"Für Elise ♪", u8"Für Elise _"},
      {u8"Piano \U0001F3B9", u8"Piano _"},
      {u8"曲", u8"_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    WriteFile(At(c.source), Song());
    ui = ScriptedUi();
    EXPECT_EQ(Run(At(c.source)).converted, 1);
    EXPECT_EQ(ReadFile(At(c.backup)), Song());
    // The order holds in every case because "_" is 5F, below "d" (64) and below the lead byte of
    // any multi-byte character.
    EXPECT_EQ(ListDir(dir.path()), (Names{c.backup, c.source}));  // sorted: "_" first
    platform::DeleteFile(At(c.source));
    platform::DeleteFile(At(c.backup));
  }
}

// A source whose name ends in "_" is its own backup name: the source must
// survive whatever the answer.
TEST_F(JobTest, ASourceNamedLikeABackupIsNeverLost) {
  WriteFile(At("A.MI_"), Song());
  // The file is written once, before the loop, so the second round also depends on the first
  // having spared it. The expected messages contain no question: the scripted answer goes unused
  // and the job reports a failure either way.
  for (bool yes : {false, true}) {
    ui = ScriptedUi();
    ui.answers = {yes};
    EXPECT_NE(Run(At("A.MI_")).converted, 1) << yes;
    EXPECT_EQ(ReadFile(At("A.MI_")), Song()) << yes;
    EXPECT_EQ(ListDir(dir.path()), Names{"A.MI_"}) << yes;
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure}) << yes;
  }
}

TEST_F(JobTest, FixedOutputToANewFileLeavesTheSource) {
  settings.destination = Destination::kFixedFile;
  settings.newmiddir = At("OUT.MID");
  WriteFile(At("A.MID"), Song());
  EXPECT_EQ(Run(At("A.MID")).converted, 1);
  EXPECT_EQ(ReadFile(At("A.MID")), Song());
  EXPECT_EQ(ReadFile(At("OUT.MID")), Converted(Song()));
  // The listing shows that a fixed output makes no backup: the source is not replaced, so there is
  // no A.MI_.
  EXPECT_EQ(ListDir(dir.path()), (Names{"A.MID", "OUT.MID"}));
  EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfo});
}

TEST_F(JobTest, FixedOutputToAnExistingFileAsksFirst) {
  settings.destination = Destination::kFixedFile;
  settings.newmiddir = At("OUT.MID");
  WriteFile(At("A.MID"), Song());
  for (bool yes : {false, true}) {
    // Written anew in each round, so that "old" proves the refusal left the file alone and the
    // "yes" round again starts with a file in the way.
    WriteText(At("OUT.MID"), "old");
    ui = ScriptedUi();
    ui.answers = {yes};
    Run(At("A.MID"));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages[0].kind, Kind::kQuestion);
    EXPECT_EQ(ui.messages[0].text, OverwriteQuestion(At("OUT.MID")));
    if (yes) {
      EXPECT_EQ(ReadFile(At("OUT.MID")), Converted(Song()));
      EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfo}));
    } else {
      EXPECT_EQ(ReadText(At("OUT.MID")), "old");
      EXPECT_EQ(ui.messages.size(), 1u);
    }
    EXPECT_EQ(ReadFile(At("A.MID")), Song());
  }
}

TEST_F(JobTest, AFixedOutputThatCannotBeWrittenIsAskedAboutThenReported) {
  settings.destination = Destination::kFixedFile;
  // The folder "missing" does not exist, so nothing can be created there. The question comes
  // although no such file exists, and it takes a "yes" to reach the failure message; without a
  // scripted answer the test would not get that far.
  settings.newmiddir = At("missing/OUT.MID");
  WriteFile(At("A.MID"), Song());
  ui.answers = {true};
  EXPECT_EQ(Run(At("A.MID")).failed, 1);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfoFailure}));
  EXPECT_EQ(ui.messages[0].text, OverwriteQuestion(At("missing/OUT.MID")));
  EXPECT_EQ(ReadFile(At("A.MID")), Song());
}

TEST_F(JobTest, AWildcardConvertsEveryMatchInOrder) {
  WriteFile(At("B1.MID"), Song(2));
  WriteFile(At("b2.mid"), Song(3));
  WriteFile(At("B3.MID"), Song(4));
  WriteText(At("notes.txt"), "not matched");
  // The lower-case pattern has to find the upper-case names as well, as on Windows.
  JobCounts counts = Run(dir.path() + "/*.mid");
  EXPECT_EQ(counts.matched, 3);
  EXPECT_EQ(counts.converted, 3);
  // Matches run in byte order, where "B" (42) sorts before "b" (62), so B3.MID comes ahead of
  // b2.mid. The note counts 2, 4, 3 below follow that order.
  EXPECT_EQ(ui.started, (Names{At("B1.MID"), At("B3.MID"), At("b2.mid")}));
  std::vector<std::string> done;
  for (int notes : {2, 4, 3}) {
    long before = static_cast<long>(Song(notes).size()), after = static_cast<long>(Converted(Song(notes)).size());
    // The percentage is an integer division that rounds down: Song(2) goes from 53 to 52 bytes,
    // and 5200 / 53 gives 98.
    done.push_back("変換が正常に終了しました。\n " + std::to_string(after) + "/" + std::to_string(before) +
                   "Bytes=" + std::to_string(after * 100 / before) + "％、" + std::to_string(before - after) +
                   "Bytesコンパクトになりました。");
  }
  EXPECT_EQ(ui.Texts(Kind::kInfo), done);
  EXPECT_EQ(ReadFile(At("B1.MI_")), Song(2));
  EXPECT_EQ(ReadFile(At("b2.mi_")), Song(3));
  EXPECT_EQ(ReadFile(At("B3.MI_")), Song(4));
  EXPECT_EQ(ReadText(At("notes.txt")), "not matched");
}

TEST_F(JobTest, AWildcardToTheFixedOutputAsksFromTheSecondMatchOn) {
  settings.destination = Destination::kFixedFile;
  settings.newmiddir = At("OUT.MID");
  WriteFile(At("B1.MID"), Song(2));
  WriteFile(At("B2.MID"), Song(3));
  WriteFile(At("B3.MID"), Song(4));
  // The first match creates OUT.MID and needs no answer. B2 then meets that file and is refused,
  // B3 meets it and is accepted, so two of three count as converted and the file ends up with B3's
  // notes.
  ui.answers = {false, true};
  JobCounts counts = Run(At("B*.MID"));
  EXPECT_EQ(counts.matched, 3);
  EXPECT_EQ(counts.converted, 2);
  EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kInfo, Kind::kQuestion, Kind::kQuestion, Kind::kInfo}));
  EXPECT_EQ(ui.Texts(Kind::kQuestion), (Names{OverwriteQuestion(At("OUT.MID")), OverwriteQuestion(At("OUT.MID"))}));
  EXPECT_EQ(ReadFile(At("OUT.MID")), Converted(Song(4)));
  EXPECT_EQ(ReadFile(At("B2.MID")), Song(3));
}

TEST_F(JobTest, ConvertAsPutsEachMatchWhereTheDialogSays) {
  WriteFile(At("A.MID"), Song(2));
  WriteFile(At("B.MID"), Song(3));
  ui.chosen = {At("chosen.mid")};  // the second dialog is cancelled
  JobCounts counts = Run(At("*.MID"), Destination::kChosenFile);
  EXPECT_EQ(counts.converted, 1);
  // The dialog is opened with the source's path, once for each match. chosen.mid, written during
  // the run, would fit the pattern too, since case is ignored, but it must not turn up as a third
  // source.
  EXPECT_EQ(ui.saveStarts, (Names{At("A.MID"), At("B.MID")}));
  EXPECT_EQ(ReadFile(At("chosen.mid")), Converted(Song(2)));
  EXPECT_EQ(ReadFile(At("A.MID")), Song(2));
  EXPECT_EQ(ReadFile(At("B.MID")), Song(3));
  EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfo});
}

TEST_F(JobTest, NotAMidiFileIsReportedWithItsPath) {
  WriteText(At("BAD.MID"), "<html>not a midi file</html>");
  JobCounts counts = Run(At("BAD.MID"));
  EXPECT_EQ(counts.failed, 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, Kind::kInfoFailure);
  EXPECT_EQ(ui.messages[0].text, "\nMIDファイル " + At("BAD.MID") + " が正しくありません。\n変換に失敗しました");
  EXPECT_EQ(ReadText(At("BAD.MID")), "<html>not a midi file</html>");
  // No A.MI_-style backup appears: a source that fails in conversion is not renamed, so the folder
  // is exactly as before.
  EXPECT_EQ(ListDir(dir.path()), Names{"BAD.MID"});
  EXPECT_EQ(ui.progress.back(), 0);
}

TEST_F(JobTest, AMissingSourceIsAnError) {
  // Convert is called directly because a search for a missing name matches nothing and would not
  // reach this outcome. The test hands the result to FileDone itself to see the message, which is
  // an error here and not the failure kind used for bad files.
  Outcome outcome = job.Convert(At("GONE.MID"), Destination::kInPlace, "");
  EXPECT_EQ(outcome.status, Status::kFailed);
  ui.FileDone(outcome);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].kind, Kind::kError);
  EXPECT_EQ(ui.messages[0].text, "ＭＩＤファイルが見つかりません");
  EXPECT_EQ(ListDir(dir.path()), Names{});
}

// A folder that a pattern matches is skipped with a message of its own; an
// unreadable file is reported as that, not as a missing one.
TEST_F(JobTest, AFolderIsSkippedAndAnUnreadableFileIsReportedSo) {
  ASSERT_TRUE(platform::CreateDir(At("DIR.MID")));
  const JobCounts counts = Run(At("*.MID"));
  // A skipped folder counts as neither failed nor converted, and its message is plain information.
  EXPECT_EQ(counts.failed, 0);
  EXPECT_EQ(counts.converted, 0);
  EXPECT_EQ(ui.Texts(Kind::kInfo), Names{"\n" + At("DIR.MID") + " はフォルダーです。変換しませんでした。"});
  EXPECT_TRUE(IsDir(At("DIR.MID")));
  EXPECT_EQ(ListDir(dir.path()), Names{"DIR.MID"});

  // As root every file can be read: the check needs another user.
  if (geteuid() == 0) return;
  WriteFile(At("LOCKED.MID"), Song());
  ASSERT_EQ(chmod(At("LOCKED.MID").c_str(), 0), 0);
  ui = ScriptedUi();
  EXPECT_EQ(Run(At("LOCKED.MID")).failed, 1);
  EXPECT_EQ(ui.Texts(Kind::kInfoFailure), Names{"\nMIDファイル " + At("LOCKED.MID") + " が読めません。\n変換に失敗しました"});
  chmod(At("LOCKED.MID").c_str(), 0600);
  platform::DeleteFile(At("LOCKED.MID"));
  EXPECT_EQ(ListDir(dir.path()), Names{"DIR.MID"});
}

// 22 bytes of headers, a 575-byte sequencer event that stays, a 199-byte
// text event that the text rule takes out, the end of the track.
TEST_F(JobTest, TheCompletionMessageGivesSizesPercentageAndSaving) {
  // Lengths are variable-length quantities of 7 bits a byte: 81 42 is 1 * 128 + 66 = 194, and 84
  // 3A is 4 * 128 + 58 = 570. With 5 bytes in front, the events take 199 and 575 bytes, and 22 +
  // 199 + 575 + 4 gives the 800 checked below.
  Bytes body = FromHex("00 FF 01 81 42");  // 194 text bytes
  body.insert(body.end(), 194, 'x');
  Bytes seq = FromHex("00 FF 7F 84 3A");  // 570 data bytes
  seq.insert(seq.end(), 570, 0x11);
  body.insert(body.end(), seq.begin(), seq.end());
  Bytes end = FromHex("00 FF 2F 00");
  body.insert(body.end(), end.begin(), end.end());
  const Bytes source = SmfBytes(0, {body});
  ASSERT_EQ(source.size(), 800u);
  settings.rules.Set(Rule::kDeltext, true);
  WriteFile(At("A.MID"), source);
  Run(At("A.MID"));
  // 800 less the 199-byte text event leaves 601, and 60100 / 800 is 75 after rounding down.
  EXPECT_EQ(ReadFile(At("A.MID")).size(), 601u);
  EXPECT_EQ(ui.Texts(Kind::kInfo),
            Names{"変換が正常に終了しました。\n 601/800Bytes=75％、199Bytesコンパクトになりました。"});
}

// Running status across a meta event is read, but the status byte is
// written out again: the result is one byte larger than its source. It is
// not placed, and the user hears why; placed anyway, it shows a percentage
// above 100 and a negative saving.
TEST_F(JobTest, ALargerResultIsNotPlacedUnlessAskedFor) {
  // The events take 4, 4, 3 and 4 bytes; the third, "00 3C 00", relies on the status 90 from
  // before the empty text event. With 22 bytes of headers the source is 37 bytes and the result
  // 38, so the message shows 3800 / 37 = 102 percent and a saving of -1.
  const Bytes source = Smf(0, {"00 90 3C 40 00 FF 01 00 00 3C 00 00 FF 2F 00"});
  for (bool anyway : {false, true}) {
    SCOPED_TRACE(anyway);
    ui = ScriptedUi();
    WriteFile(At("A.MID"), source);
    // The switch stays set on the job, so it is given explicitly in both rounds. Keeping the
    // source is a skip, not a failure: both counts stay 0 and there is no backup.
    job.PlaceAnyway(anyway);
    const JobCounts counts = Run(At("A.MID"));
    long before = static_cast<long>(source.size());
    if (!anyway) {
      EXPECT_EQ(counts.converted, 0);
      EXPECT_EQ(counts.failed, 0);
      EXPECT_EQ(ReadFile(At("A.MID")), source);
      EXPECT_EQ(ListDir(dir.path()), Names{"A.MID"});
      EXPECT_EQ(ui.outcomes.back().failure, Failure::kNotSmaller);
      EXPECT_EQ(ui.Texts(Kind::kInfo),
                Names{"\nMIDファイル " + At("A.MID") + " は元のままにしました。\n変換結果は 1Bytes大きくなります。"});
      continue;
    }
    long after = static_cast<long>(ReadFile(At("A.MID")).size());
    ASSERT_EQ(after, before + 1);
    EXPECT_EQ(ReadFile(At("A.MI_")), source);
    EXPECT_EQ(ui.Texts(Kind::kInfo),
              Names{"変換が正常に終了しました。\n " + std::to_string(after) + "/" + std::to_string(before) + "Bytes=" +
                    std::to_string(after * 100 / before) + "％、" + std::to_string(before - after) +
                    "Bytesコンパクトになりました。"});
    platform::DeleteFile(At("A.MI_"));
  }
}

TEST_F(JobTest, WithoutTheCompletionMessageAConversionShowsNothing) {
  settings.comp = false;
  WriteFile(At("A.MID"), Song());
  // The setting silences the message and nothing else: the conversion still takes place and is
  // counted.
  EXPECT_EQ(Run(At("A.MID")).converted, 1);
  EXPECT_EQ(ui.messages.size(), 0u);
}

TEST_F(JobTest, ThePlayerGetsTheConvertedFileAsOneArgument) {
  WritePlayerScript(tmp.File("player.sh"), tmp.File("log"));
  settings.play = true;
  settings.playerfile = tmp.File("player.sh");
  ASSERT_TRUE(platform::CreateDir(At("a b;$(touch pwned)")));
  // The space, semicolon and $(...) would split the argument or run a command if the path went
  // through a shell. The log must hold an argument count of 1 and then the path unchanged.
  const std::string folder = At("a b;$(touch pwned)");
  WriteFile(folder + "/S & T.MID", Song());
  EXPECT_EQ(Run(folder + "/S & T.MID").converted, 1);
  // The player is a process of its own, so its log can be read reliably only after it has ended.
  WaitForChildren();
  EXPECT_EQ(ReadText(tmp.File("log")), "1\n" + folder + "/S & T.MID\n");
  platform::DeleteFile(tmp.File("log"));

  settings.destination = Destination::kFixedFile;
  settings.newmiddir = At("OUT.MID");
  EXPECT_EQ(Run(folder + "/S & T.MID").converted, 1);
  WaitForChildren();
  // With a fixed output the player gets the file that was written, not the source.
  EXPECT_EQ(ReadText(tmp.File("log")), "1\n" + At("OUT.MID") + "\n");
  EXPECT_FALSE(platform::FileExists(At("pwned")));
  EXPECT_EQ(ui.Texts(Kind::kError), Names{});
}

TEST_F(JobTest, WithoutPlayNoPlayerStarts) {
  WritePlayerScript(tmp.File("player.sh"), tmp.File("log"));
  settings.playerfile = tmp.File("player.sh");
  // The player itself is valid, so this setting alone keeps it from starting. Waiting for children
  // first gives a player started by mistake the time to write its log.
  settings.play = false;
  WriteFile(At("A.MID"), Song());
  Run(At("A.MID"));
  WaitForChildren();
  EXPECT_FALSE(platform::FileExists(tmp.File("log")));
}

TEST_F(JobTest, APlayerThatDoesNotStartIsReported) {
  ScratchDir noOpener;
  // PATH leads to an empty folder, so no program can be found by name. That matters for the empty
  // player setting, where an opener installed on the machine could otherwise start and no error
  // would appear.
  ScopedEnv path("PATH", noOpener.path());
  settings.play = true;
  for (const std::string& player : {std::string(), tmp.File("no-such-player")}) {
    settings.playerfile = player;
    WriteFile(At("A.MID"), Song());
    // Without this the second round would find the first round's backup and ask before overwriting
    // it.
    platform::DeleteFile(At("A.MI_"));
    ui = ScriptedUi();
    EXPECT_EQ(Run(At("A.MID")).converted, 1) << "the conversion stands";
    EXPECT_EQ(ui.Texts(Kind::kError), Names{"プレイヤーが見つかりません。設定を確認してください。"}) << player;
    WaitForChildren();
  }
}

TEST_F(JobTest, ARelativePatternSearchesTheCurrentDirectory) {
  ASSERT_TRUE(platform::CreateDir(At("sub")));
  WriteFile(At("A.MID"), Song());
  WriteFile(At("sub/S.MID"), Song());
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  EXPECT_EQ(Run("A.MID").converted, 1);
  EXPECT_EQ(ReadFile(At("A.MI_")), Song());
  // Set again so that the second relative pattern starts from the test folder, whatever the first
  // run did to the current directory.
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  EXPECT_EQ(Run("sub/*.MID").converted, 1);
  EXPECT_EQ(ui.started.back(), At("sub/S.MID"));
  EXPECT_EQ(ReadFile(At("sub/S.MI_")), Song());
}

TEST_F(JobTest, AFolderThatDoesNotExistMatchesNothing) {
  WriteFile(At("A.MID"), Song());
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  // The last field is the trap: A.MID does exist in the current directory, and a search that fell
  // back to it when "missing" is not there would convert the wrong file.
  for (const std::string& field : {At("missing/*.MID"), At("missing/A.MID"), std::string("missing/A.MID")}) {
    EXPECT_EQ(Run(field).matched, 0) << field;
    EXPECT_EQ(ReadFile(At("A.MID")), Song());
  }
  EXPECT_EQ(ui.messages.size(), 0u);
  EXPECT_EQ(Run(At("*.WAV")).matched, 0);
}

// A file a killed run left beside its target goes with the next conversion
// into that folder; one a live run holds, and files of other names, stay.
TEST_F(JobTest, TemporaryFilesOfKilledRunsBesideTheTargetGo) {
  WriteFile(At("A.MID"), Song());
  WriteText(At("velmora-Ab12Cd.tmp"), "");
  WriteText(At("velmora-notes.txt"), "mine");
  WriteText(At("vel1A.tmp"), "mine");
  WriteText(At("work.tmp"), "live");
  // Moves work.tmp into the target's folder under a temporary name and keeps hold of it, which
  // stands in for a run still at work. The hold must last until after the checks, so the release
  // comes last.
  const platform::HeldTemp live = platform::TakeTempFileInto(At("work.tmp"), dir.path() + "/");
  ASSERT_FALSE(live.path.empty());
  EXPECT_EQ(Run(At("A.MID")).converted, 1);
  EXPECT_FALSE(platform::FileExists(At("velmora-Ab12Cd.tmp")));
  EXPECT_TRUE(platform::FileExists(live.path));
  EXPECT_TRUE(platform::FileExists(At("velmora-notes.txt")));
  EXPECT_TRUE(platform::FileExists(At("vel1A.tmp")));
  platform::ReleaseTemp(live);
}

// A wildcard run converts each file with an engine of its own: a parameter
// selected in the first file does not reach the second.
TEST_F(JobTest, NoFileDependsOnTheFilesBeforeIt) {
  settings.rules = NoRules().With(Rule::kDelmulti);
  // Controller 65 hex selects a registered parameter and 06 is its data entry. The second file
  // sends data with nothing selected; a selection left over from the first could change how the
  // repeated events are treated, so the result must equal that of converting the file alone.
  const Bytes first = Smf(0, {"00 B0 65 00 00 FF 2F 00"});
  const Bytes second = Smf(0, {"00 B0 06 02 00 B0 06 02 00 FF 2F 00"});
  WriteFile(At("A.MID"), first);
  WriteFile(At("B.MID"), second);
  EXPECT_EQ(Run(At("*.MID")).converted, 2);
  EXPECT_EQ(ReadFile(At("B.MID")), Converted(second));
}

// Channel pressure in the listed track: its rule set on in the track table
// alone, as the track dialog does.
TEST_F(JobTest, TrackRulesSurviveOnlyForTheListedFile) {
  const Bytes source = Smf(1, {"00 FF 2F 00", "00 90 3C 40 00 D0 10 10 80 3C 00 00 FF 2F 00"});
  const Bytes withRule = Convert(source, settings.rules.With(Rule::kDelcp)).final;
  const Bytes withoutRule = Convert(source, settings.rules).final;
  ASSERT_NE(withRule, withoutRule);
  WriteFile(At("A.MID"), source);
  WriteFile(At("B.MID"), source);
  job.KeepTrackRulesFor(At("A.MID"));

  for (const char* name : {"A.MID", "B.MID"}) {
    // Scanned again in each round because a run with an unlisted file overwrites the table. Index
    // 1 is the second track, the one with the channel pressure event D0 10.
    ScanFile(engine, At("A.MID"));
    ASSERT_EQ(table.options.size() >= 2, true);
    table.options[1].Set(Rule::kDelcp, true);
    Run(At(name));
    EXPECT_EQ(ReadFile(At(name)), std::string(name) == "A.MID" ? withRule : withoutRule) << name;
    // The table shows what the run did to it: for the listed file the mark survives, for another
    // file the Settings' rules have replaced it.
    EXPECT_EQ(table.options[1][Rule::kDelcp], std::string(name) == "A.MID") << name;
  }
  job.KeepTrackRulesFor("");
  WriteFile(At("C.MID"), source);
  ScanFile(engine, At("C.MID"));
  table.options[1].Set(Rule::kDelcp, true);
  Run(At("C.MID"));
  EXPECT_EQ(ReadFile(At("C.MID")), withoutRule) << "no listed file: the Settings' rules";
}

}  // namespace
}  // namespace velmora::test

namespace velmora::test {
namespace {

// With every work-dir name taken the temporary folder itself holds the
// temporary files, and every one of them is deleted again.
TEST(JobWithoutAWorkDir, TheTemporaryFolderIsLeftAsItWas) {
  ScopedCwd cwd;
  ScratchDir dir, tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path());
  // Each name taken by a run in the making: no lock yet, a file inside.
  for (int n = 0; n < 1000; ++n) {
    const std::string name = tmp.File("velmtmp" + std::to_string(n));
    ASSERT_TRUE(platform::CreateDir(name));
    WriteText(name + "/" + kWorkDirLock + ".new", "");
  }
  WorkDir workDir = CreateWorkDir();
  ASSERT_FALSE(workDir.own);
  // Listed after CreateWorkDir, so the comparison covers what the job and RemoveWorkDir do. One
  // source converts and one fails, which takes both endings through the clean-up, and removing a
  // work folder that is not the run's own must leave the shared one untouched.
  const Names before = ListDir(tmp.path());
  Settings settings;
  TrackTable table;
  ScriptedUi ui;
  ConversionJob job(settings, table, workDir, ui);
  WriteFile(dir.File("A.MID"), Song());
  WriteText(dir.File("BAD.MID"), "no midi");
  EXPECT_EQ(job.ConvertMatchingFiles(dir.path() + "/*.MID", Destination::kInPlace).converted, 1);
  EXPECT_EQ(ListDir(tmp.path()), before);
  RemoveWorkDir(workDir);
  EXPECT_EQ(ListDir(tmp.path()), before);
}

}  // namespace
}  // namespace velmora::test
