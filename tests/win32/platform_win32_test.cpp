// The platform contract as the Win32 layer gives it, under Wine. The cases
// follow the POSIX layer's where both have one; where Windows differs (the
// order of a search, short names, "." and "..") the case says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>

#include "platform/platform.h"
#include "tests/win32/win32_support.h"

namespace velmora::test {
namespace {

using Names = std::vector<std::string>;

// 表 and ソ end in the byte 5C, the backslash.
constexpr const char* kHyou = "\x95\x5C";
constexpr const char* kSo = "\x83\x5C";

TEST(PlatformFindFiles, WildcardsMatchWithoutRegardToCaseAndThroughShortNames) {
  ScratchDir dir;
  for (const char* name : {"b.mid", "A.MID", "c.Mid", "d.txt", "song[1].mid", "x y.mid", "ab.mid", "x.midi"})
    WriteText(dir.File(name), "");
  ASSERT_TRUE(CreateDirectoryA(dir.File("folder.mid").c_str(), nullptr));
  // The system's order is the folder's order, so the names are compared
  // sorted. "x.midi" matches "*.mid" through its 8.3 name (X~1.MID), as on
  // Windows; "[" is no wildcard; "*" also returns "." and "..".
  const struct {
    const char* pattern;
    Names expected;
  } cases[] = {
      {"*.mid", {"A.MID", "ab.mid", "b.mid", "c.Mid", "folder.mid", "song[1].mid", "x y.mid", "x.midi"}},
      {"*.MID", {"A.MID", "ab.mid", "b.mid", "c.Mid", "folder.mid", "song[1].mid", "x y.mid", "x.midi"}},
      {"*.midi", {"x.midi"}},
      {"?.mid", {"A.MID", "b.mid", "c.Mid"}},
      {"a*", {"A.MID", "ab.mid"}},
      {"*.txt", {"d.txt"}},
      {"*.wav", {}},
      {"song[1].mid", {"song[1].mid"}},
      {"song[*", {"song[1].mid"}},
      {"x y.*", {"x y.mid"}},
      {"*",
       {".", "..", "A.MID", "ab.mid", "b.mid", "c.Mid", "d.txt", "folder.mid", "song[1].mid", "x y.mid",
        "x.midi"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Sorted(platform::FindFiles(dir.File(c.pattern))), c.expected) << c.pattern;
}

TEST(PlatformFindFiles, ALiteralNameFindsThatFileAlone) {
  ScratchDir dir;
  WriteText(dir.File("a.mid"), "");
  WriteText(dir.File("a.mid2"), "");
  const std::string cp932 = std::string("\x8B\xC8") + kHyou + ".mid";  // 曲表.mid
  WriteText(dir.File(cp932), "");
  EXPECT_EQ(platform::FindFiles(dir.File("a.mid")), Names{"a.mid"});
  EXPECT_EQ(platform::FindFiles(dir.File("A.MID")), Names{"a.mid"}) << "the name as the folder holds it";
  EXPECT_EQ(platform::FindFiles(dir.File(cp932)), Names{cp932});
  EXPECT_EQ(platform::FindFiles(dir.File("none.mid")), Names{});
  EXPECT_EQ(platform::FindFiles(dir.File("missing\\a.mid")), Names{});
  EXPECT_EQ(platform::FindFiles(dir.path() + "\\"), Names{}) << "a folder path with no name matches nothing";
}

TEST(PlatformFindFiles, ARelativePatternSearchesTheCurrentDirectory) {
  ScratchDir dir;
  const std::string before = platform::GetCurrentDir();
  WriteText(dir.File("r.mid"), "");
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  EXPECT_EQ(platform::FindFiles("*.mid"), Names{"r.mid"});
  EXPECT_EQ(platform::FindFiles("r.mid"), Names{"r.mid"});
  EXPECT_EQ(platform::GetCurrentDir(), dir.path());
  EXPECT_FALSE(platform::SetCurrentDir(dir.File("missing")));
  EXPECT_FALSE(platform::SetCurrentDir(""));
  EXPECT_EQ(platform::GetCurrentDir(), dir.path()) << "a failed change leaves the directory";
  ASSERT_TRUE(platform::SetCurrentDir(before));
}

TEST(PlatformPaths, DirectoryOfIsTheDriveAndDirectoryWithItsSeparator) {
  const std::string hyou = kHyou, so = kSo;
  const struct {
    std::string path;
    std::string dir;
  } cases[] = {
      {"C:\\a\\b\\c.mid", "C:\\a\\b\\"},
      {"c.mid", ""},
      {"", ""},
      {"C:c.mid", "C:"},
      {"C:", "C:"},
      {"\\c.mid", "\\"},
      {"\\", "\\"},
      {"C:\\a\\", "C:\\a\\"},
      {"a/b/*.mid", "a/b/"},
      {"C:\\a/b\\c.mid", "C:\\a/b\\"},
      {"\\\\server\\share\\c.mid", "\\\\server\\share\\"},
      // The 5C of a double-byte character is no separator.
      {"C:\\" + hyou + "\\x.mid", "C:\\" + hyou + "\\"},
      {"C:\\" + hyou + ".mid", "C:\\"},
      {"C:\\" + so + hyou, "C:\\"},
      {hyou + "x.mid", ""},
      {"C:\\a\\" + hyou, "C:\\a\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DirectoryOf(c.path), c.dir) << c.path;
}

TEST(PlatformPaths, TheTemporaryFolderExistsAndEndsInABackslash) {
  std::string temp;
  ASSERT_TRUE(platform::GetTempDir(&temp));
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(IsDir(temp));
  EXPECT_EQ(platform::kSeparator, '\\');
}

TEST(PlatformPaths, SamePathComparesFullPathsWithoutRegardToCase) {
  ScratchDir dir;
  const std::string before = platform::GetCurrentDir();
  WriteText(dir.File("Song.mid"), "");
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  const std::string file = dir.File("Song.mid");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, dir.File("SONG.MID"), true},
      {file, "Song.mid", true},
      {file, dir.path() + "\\sub\\..\\Song.mid", true},
      {file, dir.path() + "/Song.mid", true},
      {file, dir.File("Song.mi_"), false},
      {file, dir.File("Song.mid2"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SamePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
  ASSERT_TRUE(platform::SetCurrentDir(before));
}

TEST(PlatformFiles, MoveFailsWhenTheTargetExists) {
  ScratchDir dir;
  WriteText(dir.File("from"), "source");
  WriteText(dir.File("to"), "target");
  EXPECT_FALSE(platform::MoveFile(dir.File("from"), dir.File("to")));
  EXPECT_EQ(ReadText(dir.File("from")), "source");
  EXPECT_EQ(ReadText(dir.File("to")), "target");
  EXPECT_FALSE(platform::MoveFile(dir.File("from"), dir.File("TO")))
      << "names compare without regard to case";
  EXPECT_TRUE(platform::MoveFile(dir.File("from"), dir.File("new")));
  EXPECT_FALSE(platform::FileExists(dir.File("from")));
  EXPECT_EQ(ReadText(dir.File("new")), "source");
  EXPECT_FALSE(platform::MoveFile(dir.File("gone"), dir.File("other")));
  // The in-place backup: SONG.MID becomes SONG.MI_.
  WriteText(dir.File("SONG.MID"), "song");
  EXPECT_TRUE(platform::MoveFile(dir.File("SONG.MID"), dir.File("SONG.MI_")));
  EXPECT_EQ(ReadText(dir.File("SONG.MI_")), "song");
}

TEST(PlatformFiles, CopyHonoursFailIfExists) {
  ScratchDir dir;
  const std::string data("\x00\x01\xFF\x0D\x0A\x1A", 6);
  WriteText(dir.File("from"), data);
  WriteText(dir.File("to"), "a longer target than the source");
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), dir.File("to"), true));
  EXPECT_EQ(ReadText(dir.File("to")), "a longer target than the source");
  EXPECT_TRUE(platform::CopyFile(dir.File("from"), dir.File("to"), false));
  EXPECT_EQ(ReadText(dir.File("to")), data);
  EXPECT_TRUE(platform::CopyFile(dir.File("from"), dir.File("new"), true));
  EXPECT_EQ(ReadText(dir.File("new")), data);
  EXPECT_EQ(ReadText(dir.File("from")), data);
  EXPECT_FALSE(platform::CopyFile(dir.File("none"), dir.File("x"), false));
  EXPECT_FALSE(platform::FileExists(dir.File("x")));
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), dir.File("missing\\x"), false));
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), "", true)) << "an empty fixed output file";
}

TEST(PlatformFiles, SizeExistenceAndDeletion) {
  ScratchDir dir;
  WriteText(dir.File("f"), "12345");
  EXPECT_EQ(platform::FileSize(dir.File("f")), 5);
  EXPECT_TRUE(platform::FileExists(dir.File("f")));
  EXPECT_TRUE(platform::FileExists(dir.path())) << "a folder exists too";
  EXPECT_EQ(platform::FileSize(dir.path()), -1) << "a folder cannot be opened as a file";
  EXPECT_TRUE(platform::DeleteFile(dir.File("f")));
  EXPECT_EQ(platform::FileSize(dir.File("f")), -1);
  EXPECT_FALSE(platform::FileExists(dir.File("f")));
  EXPECT_FALSE(platform::DeleteFile(dir.File("f")));
}

TEST(PlatformFiles, TempFilesTakeThreeBytesOfThePrefix) {
  ScratchDir dir;
  const std::string folder = dir.path() + "\\";
  const std::string first = platform::MakeTempFile(folder, "velm");
  const std::string second = platform::MakeTempFile(folder, "velm");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  // GetTempFileNameA keeps "vel" of "velm" and adds up to four hex digits.
  const std::regex name("vel[0-9A-F]{1,4}\\.tmp", std::regex::icase);
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(platform::DirectoryOf(path), folder);
    EXPECT_TRUE(std::regex_match(path.substr(folder.size()), name)) << path;
    EXPECT_EQ(platform::FileSize(path), 0);
  }
  EXPECT_EQ(ListDir(dir.path()).size(), 2u);
  EXPECT_EQ(platform::MakeTempFile(dir.File("missing\\"), "velm"), "");
}

TEST(PlatformFiles, CreateDirFailsWhenItExists) {
  ScratchDir dir;
  EXPECT_TRUE(platform::CreateDir(dir.File("d")));
  EXPECT_FALSE(platform::CreateDir(dir.File("d")));
  EXPECT_TRUE(IsDir(dir.File("d")));
  EXPECT_FALSE(platform::CreateDir(dir.File("missing\\d")));
  WriteText(dir.File("f"), "");
  EXPECT_FALSE(platform::CreateDir(dir.File("f"))) << "a file of that name";
}

TEST(PlatformFiles, RemoveTreeDeletesTheFolderWithWhatIsInIt) {
  ScratchDir dir;
  const std::string hyou = dir.File(kHyou);  // a folder whose name ends in 5C
  for (const std::string& tree : {dir.File("velmtmp0"), hyou}) {
    ASSERT_TRUE(platform::CreateDir(tree));
    ASSERT_TRUE(platform::CreateDir(tree + "\\sub"));
    WriteText(tree + "\\velA1.tmp", "left over");
    WriteText(tree + "\\sub\\b", "b");
    platform::RemoveTree(tree);
    EXPECT_FALSE(platform::FileExists(tree)) << tree;
  }
  WriteText(dir.File("keep"), "");
  platform::RemoveTree(dir.File("missing"));
  EXPECT_EQ(ListDir(dir.path()), Names{"keep"}) << "removing a missing folder touches nothing";
}

TEST(PlatformFindExecutable, AMidiFileHasNoAssociatedProgramInTheTestPrefix) {
  // Wine's FindExecutableA gives 31 (no association) for .mid; the prefix
  // of the tests has no MIDI player.
  ScratchDir dir;
  WriteText(dir.File("a.mid"), "MThd");
  std::string program = "unchanged";
  EXPECT_FALSE(platform::FindExecutable(dir.File("a.mid"), &program));
  EXPECT_EQ(program, "unchanged");
  EXPECT_FALSE(platform::FindExecutable(dir.File("missing.mid"), &program));
}

}  // namespace
}  // namespace velmora::test
