// The conversion job when placing its output goes wrong: platform calls made
// to fail through tests/faults/faulty_platform.h, missing folders, and No at
// every prompt. Whatever happens, the source or its backup keeps the
// original bytes, the user is told what happened (never that it worked),
// and no temporary file stays in the work dir.
#include <gtest/gtest.h>

#include <functional>

#include "job/conversion_job.h"
#include "ui/job_texts.h"
#include "platform/platform.h"
#include "resources/texts.h"
#include "tests/faults/faulty_platform.h"
#include "tests/job_support.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

using Kind = ScriptedUi::Kind;
using Names = std::vector<std::string>;

Bytes Song() { return Smf(0, {"00 90 3C 40 10 90 3C 00 00 FF 2F 00"}); }

std::string FileError(const std::string& path) {
  return std::string("\nファイルエラー ") + path + " 。\n" + TEXT_PASS2_FAILED[kJapaneseColumn];
}

class JobFaultsTest : public ::testing::Test, protected JobRig {
 protected:
  void SetUp() override {
    faulty::Reset();
    WriteFile(source, Song());
  }
  void TearDown() override {
    faulty::Reset();
    EXPECT_EQ(TempFiles(), Names{}) << "temporary files left in the work dir";
    // Nothing in any case tells the user that the conversion worked.
    for (const auto& m : ui.messages) EXPECT_NE(m.kind, Kind::kInfo) << m.text;
    ASSERT_FALSE(ui.progress.empty());
    EXPECT_EQ(ui.progress.back(), 0);
    RemoveWorkDir(workDir);
  }
  // The convert command on A.MID (or on `file`), or the convert-as command.
  Status Convert(bool chooseFile = false, const std::string& file = "") {
    ui.completion = settings.comp;
    job.ConvertMatchingFiles(file.empty() ? source : file,
                             chooseFile ? Destination::kChosenFile : settings.destination);
    return ui.outcomes.empty() ? Status::kSkipped : ui.outcomes.back().status;
  }
  std::string LastText() const { return ui.messages.empty() ? "" : ui.messages.back().text; }

  const std::string source = dir.File("A.MID");
  const std::string backup = dir.File("A.MI_");
};

// A temporary file that cannot take the pass's output: a write error at
// every flush (/dev/full).
TEST_F(JobFaultsTest, ATemporaryFileThatCannotBeWrittenFailsItsPass) {
  struct Case {
    const char* what;
    int call;             // 1: the final file (what the passes hold between them stays in memory here)
    const char* instead;  // what the failing MakeTempFile gives
    std::string message;
  };
  const Case cases[] = {
      {"final file on a full disk", 1, "/dev/full", FileError("/dev/full")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    faulty::Reset();
    faulty::Injected().makeTempFile.failing = {c.call};
    faulty::Injected().tempFileInstead = c.instead;
    ui = ScriptedUi();
    EXPECT_EQ(Convert(), Status::kFailed);
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure});
    EXPECT_EQ(LastText(), c.message);
    EXPECT_EQ(ReadFile(source), Song());
    EXPECT_FALSE(platform::FileExists(backup));
    EXPECT_EQ(TempFiles(), Names{});
  }
}

// No temporary file can be made (the work dir is full or gone): the message
// names the folder, and no pass runs.
TEST_F(JobFaultsTest, NoTemporaryFileNamesTheWorkDir) {
  for (int call : {1}) {
    SCOPED_TRACE(call);
    faulty::Reset();
    faulty::Injected().makeTempFile.failing = {call};
    ui = ScriptedUi();
    EXPECT_EQ(Convert(), Status::kFailed);
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure});
    EXPECT_EQ(LastText(), FileError(workDir.path));
    EXPECT_EQ(ReadFile(source), Song());
    EXPECT_EQ(TempFiles(), Names{});
  }
}

// The copy beside the source is cut off (a full disk), or the move onto the
// source fails: the source never stopped holding the original, and neither
// the backup nor the copy stays.
TEST_F(JobFaultsTest, APlacementOntoTheSourceThatFailsLeavesTheSourceAsItWas) {
  for (bool copyFails : {true, false}) {
    SCOPED_TRACE(copyFails ? "the copy beside it is cut off" : "the move onto it fails");
    faulty::Reset();
    faulty::Injected().copyFile.onlyDir = platform::DirectoryOf(source);
    faulty::Injected().copyFile.always = copyFails;
    faulty::Injected().copyLeavesPart = true;
    faulty::Injected().moveReplacing.onlyPath = source;
    faulty::Injected().moveReplacing.always = !copyFails;
    ui = ScriptedUi();
    EXPECT_EQ(Convert(), Status::kFailed);
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure});
    EXPECT_EQ(LastText(), FileError(source));
    EXPECT_EQ(ReadFile(source), Song());
    EXPECT_EQ(ListDir(dir.path()), Names{"A.MID"}) << "no backup, no cut-off copy beside it";
  }
}

// The check of the result finds notes lost: nothing is placed, and the
// user is told as for a file that cannot be converted.
// A note of track 0 on channel 1 lost.
NotesFound OneNoteLost() {
  NotesFound found;
  found.kind = NotesFound::Kind::kChanged;
  found.changes.push_back({0, 1, 1, 0});
  return found;
}

TEST_F(JobFaultsTest, AResultThatLosesNotesIsNotPlaced) {
  faulty::Injected().notesLost = OneNoteLost();
  EXPECT_EQ(Convert(), Status::kFailed);
  EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure});
  EXPECT_EQ(LastText(), "\nMIDファイル " + source + " が正しくありません。\n変換に失敗しました");
  ASSERT_EQ(ui.notesLost.size(), 1u);
  EXPECT_EQ(ui.notesLost[0].changes.size(), 1u);
  EXPECT_EQ(ReadFile(source), Song());
  EXPECT_EQ(ListDir(dir.path()), Names{"A.MID"});
}

TEST_F(JobFaultsTest, AResultThatLosesNotesIsPlacedWhenAskedFor) {
  faulty::Injected().notesLost = OneNoteLost();
  settings.comp = false;  // no completion message
  job.PlaceAnyway(true);
  EXPECT_EQ(Convert(), Status::kConverted);
  ASSERT_EQ(ui.notesLost.size(), 1u);
  EXPECT_EQ(ui.outcomes.back().status, Status::kConverted);
  EXPECT_EQ(ReadFile(backup), Song());
  EXPECT_NE(ReadFile(source), Song());
}

// The full comparison hears the result otherwise: nothing is placed, and
// the user is told what would change; told to, the job places it anyway.
TEST_F(JobFaultsTest, AResultThatChangesTheMusicIsNotPlaced) {
  const std::string change = "note-on hears controller 11 = 127 instead of 13";
  for (bool anyway : {false, true}) {
    SCOPED_TRACE(anyway);
    faulty::Reset();
    faulty::Injected().musicChanged = change;
    ui = ScriptedUi();
    settings.comp = false;
    job.PlaceAnyway(anyway);
    EXPECT_EQ(Convert(), anyway ? Status::kConverted : Status::kFailed);
    EXPECT_EQ(ui.outcomes.back().musicChanged, change);
    if (anyway) {
      EXPECT_EQ(ReadFile(backup), Song());
      EXPECT_NE(ReadFile(source), Song());
      continue;
    }
    EXPECT_EQ(ui.outcomes.back().failure, Failure::kMusicChanged);
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kInfoFailure});
    EXPECT_EQ(LastText(), "\nMIDファイル " + source + " は元のままにしました。変換結果では音楽が変わります:\n" +
                              "ティック 10、チャネル 1、キー 60: ノートオンで コントローラー 11 が 127 です（元は 13）" +
                              "\n変換に失敗しました");
    EXPECT_EQ(MessageOf(ui.outcomes.back(), false, kEnglishColumn).text,
              "\nThe MIDI file " + source + " was left as it was: the result changes the music:\n" + change +
                  "\nThe conversion failed.");
    EXPECT_EQ(ReadFile(source), Song());
    EXPECT_EQ(ListDir(dir.path()), Names{"A.MID"});
  }
}

// A folder that takes no new file (as root, a read-only mode would not stop
// the tests, so the calls are made to fail): the backup cannot be made.
TEST_F(JobFaultsTest, AFolderThatTakesNoBackupAsksThenReports) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    faulty::Reset();
    faulty::Injected().makeBackup.always = true;
    faulty::Injected().deleteFile.onlyPath = backup;
    faulty::Injected().deleteFile.always = true;
    ui = ScriptedUi();
    ui.answers = {yes};
    EXPECT_EQ(Convert(), yes ? Status::kFailed : Status::kSkipped);
    EXPECT_EQ(ui.messages.front().text, OverwriteQuestion(backup));
    if (yes) {
      EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfoFailure}));
      EXPECT_EQ(LastText(), FileError(backup));
    } else {
      EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kQuestion});
    }
    EXPECT_EQ(ReadFile(source), Song());
    EXPECT_FALSE(platform::FileExists(backup));
  }
}

// The fixed output file and the chosen file: a target that cannot be
// written (a read-only folder or a full disk, made to fail; a folder that
// does not exist) is asked about, then reported, and no cut-off file is
// left in its place.
TEST_F(JobFaultsTest, ATargetThatCannotBeWrittenAsksThenReports) {
  struct Case {
    const char* what;
    bool chooseFile;
    std::string target;
    bool injectFailure;
    bool diskFull;  // the failing placement leaves a cut-off file
  };
  const Case cases[] = {
      {"read-only folder, fixed output", false, dir.File("OUT.MID"), true, false},
      {"read-only folder, chosen file", true, dir.File("OUT.MID"), true, false},
      {"full disk, fixed output", false, dir.File("OUT.MID"), true, true},
      {"full disk, chosen file", true, dir.File("OUT.MID"), true, true},
      {"missing newmiddir folder", false, dir.File("missing/OUT.MID"), false, false},
  };
  for (const Case& c : cases) {
    for (bool yes : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (yes ? ", Yes" : ", No"));
      faulty::Reset();
      faulty::Injected().copyFile.onlyDir = platform::DirectoryOf(c.target);
      faulty::Injected().copyFile.always = c.injectFailure;
      faulty::Injected().copyLeavesPart = c.diskFull;
      settings.destination = c.chooseFile ? Destination::kInPlace : Destination::kFixedFile;
      settings.newmiddir = c.target;
      ui = ScriptedUi();
      ui.chosen = {c.target};
      ui.answers = {yes};
      EXPECT_EQ(Convert(c.chooseFile), yes ? Status::kFailed : Status::kSkipped);
      ASSERT_FALSE(ui.messages.empty());
      EXPECT_EQ(ui.messages.front().text, OverwriteQuestion(c.target));
      if (yes) {
        EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfoFailure}));
        EXPECT_EQ(LastText(), FileError(c.target));
      } else {
        EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kQuestion});
      }
      EXPECT_EQ(ReadFile(source), Song());
      EXPECT_FALSE(platform::FileExists(c.target));
      EXPECT_FALSE(platform::FileExists(backup));
    }
  }
}

// Yes to overwrite a fixed output file that is there: whichever step of the
// placing fails, the file is the one it was, never a cut-off one, and no
// copy stays beside it.
TEST_F(JobFaultsTest, AReplacedTargetIsTheOldFileOrTheNewOne) {
  const std::string target = dir.File("OUT.MID");
  for (bool copyFails : {true, false}) {
    SCOPED_TRACE(copyFails ? "the copy beside it is cut off" : "the move onto it fails");
    faulty::Reset();
    WriteText(target, "old");
    faulty::Injected().copyFile.onlyDir = platform::DirectoryOf(target);
    faulty::Injected().copyFile.always = copyFails;
    faulty::Injected().copyLeavesPart = true;
    faulty::Injected().moveReplacing.onlyPath = target;
    faulty::Injected().moveReplacing.always = !copyFails;
    settings.destination = Destination::kFixedFile;
    settings.newmiddir = target;
    ui = ScriptedUi();
    ui.answers = {true};
    EXPECT_EQ(Convert(), Status::kFailed);
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::kQuestion, Kind::kInfoFailure}));
    EXPECT_EQ(LastText(), FileError(target));
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(ListDir(dir.path()), (Names{"A.MID", "OUT.MID"}));
  }
}

// No at the prompt leaves the backup, the target and the source as they were.
TEST_F(JobFaultsTest, NoAtThePromptChangesNothing) {
  struct Case {
    const char* what;
    Destination destination;
    std::string existing;  // the file that is there already
  };
  const Case cases[] = {
      {"backup there already", Destination::kInPlace, backup},
      {"fixed output there already", Destination::kFixedFile, dir.File("OUT.MID")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText(c.existing, "old");
    settings.destination = c.destination;
    settings.newmiddir = dir.File("OUT.MID");
    ui = ScriptedUi();
    ui.answers = {false};
    EXPECT_EQ(Convert(), Status::kSkipped);
    EXPECT_EQ(Kinds(), std::vector<Kind>{Kind::kQuestion});
    EXPECT_EQ(LastText(), OverwriteQuestion(c.existing));
    EXPECT_EQ(ReadText(c.existing), "old");
    EXPECT_EQ(ReadFile(source), Song());
    platform::DeleteFile(c.existing);
  }
}

// A source whose name already ends in "_" is its own backup name: whatever
// the answer, it must not be deleted to make room for itself.
TEST_F(JobFaultsTest, ASourceNamedLikeItsBackupIsNeverDeleted) {
  const std::string own = dir.File("B.MI_");
  WriteFile(own, Song());
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    ui = ScriptedUi();
    ui.answers = {yes};
    EXPECT_NE(Convert(false, own), Status::kConverted);
    EXPECT_EQ(ReadFile(own), Song());
    if (!ui.messages.empty() && ui.messages.back().kind != Kind::kQuestion) {
      EXPECT_EQ(ui.messages.back().kind, Kind::kInfoFailure);
    }
  }
}

}  // namespace
}  // namespace velmora::test
