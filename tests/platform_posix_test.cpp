// The platform contract where the POSIX layer goes beyond what both layers
// share (tests/contract/).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/platform.h"
#include "tests/job_support.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

using Names = std::vector<std::string>;

TEST(PlatformFindFiles, WildcardsMatchNamesWithoutRegardToCaseSorted) {
  ScratchDir dir;
  // The backslash in the last name is an ordinary character of a POSIX file name, not a separator.
  for (const char* name : {"b.mid", "A.MID", "c.Mid", "d.txt", "song[1].mid", "x y.mid", "ab.mid", "back\\slash.txt"})
    WriteText(dir.File(name), "");
  // A directory whose name fits is listed like a file, so folder.mid stands in the expected
  // results of *.mid.
  mkdir(dir.File("folder.mid").c_str(), 0755);
  // A question mark stands for exactly one character, so ?.mid takes b.mid but not ab.mid.
  // Brackets and backslashes stand for themselves: read as a set, song[1].mid would look for
  // song1.mid and miss the file.
  const struct {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*.mid", {"A.MID", "ab.mid", "b.mid", "c.Mid", "folder.mid", "song[1].mid", "x y.mid"}},
      {"*.MID", {"A.MID", "ab.mid", "b.mid", "c.Mid", "folder.mid", "song[1].mid", "x y.mid"}},
      {"?.mid", {"A.MID", "b.mid", "c.Mid"}},
      {"a*", {"A.MID", "ab.mid"}},
      {"*.txt", {"back\\slash.txt", "d.txt"}},
      {"back\\s*", {"back\\slash.txt"}},
      {"*.wav", {}},
      {"song[1].mid", {"song[1].mid"}},
      {"song[*", {"song[1].mid"}},
      {"x y.*", {"x y.mid"}},
  };
  // The pattern goes in behind a directory, but the names come back without it. A pattern that
  // fits nothing gives an empty list.
  for (const auto& c : cases)
    EXPECT_EQ(platform::FindFiles(dir.path() + "/" + c.pattern), c.expected) << c.pattern;
}

// The result is cut just behind the last slash, so a file name can be appended to it directly. A
// path without a slash gives an empty string, and one that ends in a slash comes back whole.
TEST(PlatformPaths, DirectoryOfKeepsTheTrailingSeparator) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"/a/b/c.mid", "/a/b/"}, {"c.mid", ""}, {"/c.mid", "/"}, {"a/", "a/"}, {"", ""}, {"a/b/*.mid", "a/b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DirectoryOf(c.path), c.dir) << c.path;
}

TEST(PlatformFiles, PlaceFilePutsATempFileAtItsTarget) {
  ScratchDir dir;
  // The umask belongs to the whole process, so the old one is kept and put back at the end. With
  // 022 a new file gets 0666 less 022, which is the 0644 expected below.
  const mode_t mask = umask(022);
  const std::string temp = platform::MakeTempFile(dir.path() + "/", "velm");
  struct stat st;
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a temporary file, beside a target too, is its owner's alone";
  WriteText(temp, "converted");
  WriteText(dir.File("taken"), "old");
  // With true as the last argument an existing target is refused, and both files must keep their
  // contents. With false, further down, the same target is replaced.
  EXPECT_FALSE(platform::PlaceFile(temp, dir.File("taken"), true));
  EXPECT_EQ(ReadText(dir.File("taken")), "old");
  EXPECT_EQ(ReadText(temp), "converted");
  EXPECT_TRUE(platform::PlaceFile(temp, dir.File("new"), true));
  EXPECT_EQ(ReadText(dir.File("new")), "converted");
  ASSERT_EQ(stat(dir.File("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "a placed file has the mode of a new file, not a private temp mode";
  // New contents in the source show that the text read from the replaced target came from this
  // call.
  WriteText(temp, "again");
  EXPECT_TRUE(platform::PlaceFile(temp, dir.File("taken"), false));
  EXPECT_EQ(ReadText(dir.File("taken")), "again");
  EXPECT_FALSE(platform::PlaceFile(dir.File("none"), dir.File("x"), false));
  umask(mask);
}

// In place, the result gets the original's mode exactly, whatever the
// umask; a copy gets the mode of what it copies.
TEST(PlatformFiles, PlaceFileLikeAndCopyFileGiveTheModeOfTheOriginal) {
  ScratchDir dir;
  // This umask would cut a newly created file to 0600, so modes such as 0644 and 0755 come out
  // right only if they are set explicitly.
  const mode_t mask = umask(077);
  // A failed stat gives 0, which equals none of the modes tried, so a missing file cannot pass.
  auto modeOf = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  for (mode_t mode : {0600, 0640, 0644, 0755, 0444}) {
    // The trace shows the mode in decimal: 0640 appears as 416.
    SCOPED_TRACE(mode);
    // The text is written before chmod, because mode 0444 would keep an ordinary user from opening
    // the file for writing.
    WriteText(dir.File("original"), "original");
    ASSERT_EQ(chmod(dir.File("original").c_str(), mode), 0);
    const std::string temp = platform::MakeTempFile(dir.path() + "/", "velm");
    WriteText(temp, "converted");
    EXPECT_TRUE(platform::PlaceFileLike(temp, dir.File("placed"), dir.File("original")));
    EXPECT_EQ(ReadText(dir.File("placed")), "converted");
    EXPECT_EQ(modeOf(dir.File("placed")), mode);
    EXPECT_TRUE(platform::CopyFile(dir.File("original"), dir.File("copy"), true));
    EXPECT_EQ(ReadText(dir.File("copy")), "original");
    EXPECT_EQ(modeOf(dir.File("copy")), mode);
    // The next round writes these names again, which a leftover 0444 file could prevent.
    for (const char* name : {"original", "placed", "copy"}) platform::DeleteFile(dir.File(name));
  }
  const std::string temp = platform::MakeTempFile(dir.path() + "/", "velm");
  // Without a file to take the mode from, the call fails and must leave no target behind.
  EXPECT_FALSE(platform::PlaceFileLike(temp, dir.File("placed"), dir.File("missing")));
  EXPECT_FALSE(platform::FileExists(dir.File("placed")));
  umask(mask);
}

TEST(PlatformFiles, TempFilesAreEmptyUniqueAndCarryThePrefix) {
  ScratchDir dir;
  const std::string first = platform::MakeTempFile(dir.path() + "/", "velm");
  const std::string second = platform::MakeTempFile(dir.path() + "/", "velm");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(platform::DirectoryOf(path), dir.path() + "/");
    // The offset skips the directory and its slash, so the four characters compared are the start
    // of the bare file name.
    EXPECT_EQ(path.substr(dir.path().size() + 1, 4), "velm");
    EXPECT_EQ(platform::FileSize(path), 0);
  }
  EXPECT_EQ(ListDir(dir.path()).size(), 2u);
  // Failure is reported as an empty name, here because the directory does not exist.
  EXPECT_EQ(platform::MakeTempFile(dir.File("missing/"), "velm"), "");
}

// The player gets the converted file as one argument whatever its name.
TEST(PlatformStartProgram, TheFileIsOneArgumentWhateverItsName) {
  ScratchDir dir;
  // The player's own path has blanks too, in the directory and in the script name, so it must not
  // be split either.
  ASSERT_TRUE(platform::CreateDir(dir.File("player dir")));
  const std::string player = dir.File("player dir/play er.sh");
  const std::string log = dir.File("log");
  WritePlayerScript(player, log);
  // A shell would split, expand or run parts of these names. The log holds the argument count and
  // then the argument, so a name split at its blank would not give the expected 1.
  const char* names[] = {"plain.mid", "with blank.mid", "quote\"d.mid", "it's.mid", "a&b.mid",
                         "a;touch pwned.mid", "$(touch pwned).mid", "`touch pwned`.mid", "-dash.mid"};
  for (const char* name : names) {
    const std::string file = dir.File(name);
    ASSERT_TRUE(platform::StartProgram(player, file)) << name;
    // The child writes the log, so it must have ended before the log is read.
    WaitForChildren();
    EXPECT_EQ(ReadText(log), "1\n" + file + "\n") << name;
    // Without this, a start that wrote nothing could pass on the log of the name before.
    platform::DeleteFile(log);
  }
  EXPECT_FALSE(platform::FileExists(dir.File("pwned")));
}

TEST(PlatformStartProgram, AMissingProgramDoesNotStart) {
  ScratchDir dir;
  EXPECT_FALSE(platform::StartProgram(dir.File("no-such-player"), dir.File("a.mid")));
  WaitForChildren();
}

TEST(PlatformFindExecutable, TheDesktopOpenerOnThePath) {
  ScratchDir dir;
  WritePlayerScript(dir.File("xdg-open"), dir.File("log"));
  std::string program;
  {
    // PATH holds just the scratch directory, so an opener installed on the machine cannot be found
    // instead of the script.
    ScopedEnv path("PATH", dir.path());
    EXPECT_TRUE(platform::FindExecutable(dir.File("a.mid"), &program));
    EXPECT_EQ(program, dir.File("xdg-open"));
  }
  {
    // This directory was never created, so the search has nowhere to find an opener.
    ScopedEnv path("PATH", dir.File("empty"));
    EXPECT_FALSE(platform::FindExecutable(dir.File("a.mid"), &program));
  }
}

}  // namespace
}  // namespace velmora::test
