// The platform contract where the Win32 layer goes beyond what both layers
// share (tests/contract/), under Wine: the order of a search, short names,
// "." and "..", case, code page 932.
#include <gtest/gtest.h>
#include <windows.h>
// After <windows.h>, which it needs.
#include <sddl.h>

#include <regex>
#include <vector>

#include "platform/platform.h"
#include "tests/win32/win32_support.h"

namespace velmora::test {
namespace {

using Names = std::vector<std::string>;

// Names that code page 932 has no form for, and 表, whose code page 932
// form ends in the byte 5C, the backslash.
constexpr const char* kFurElise = u8"Für Elise ♪.mid";
constexpr const char* kEmoji = u8"Piano \U0001F3B9.mid";  // a surrogate pair in UTF-16
// In UTF-8, the form the tests pass on, this is E8 A1 A8. A byte 5C appears only if a path goes
// through code page 932, where careless code would take it for a separator.
constexpr const char* kHyou = u8"表";

// Each pattern runs against one fixed set of names, so a name added to the folder has to be added
// to every row it matches, "*" included.
TEST(PlatformFindFiles, WildcardsMatchWithoutRegardToCaseAndThroughShortNames) {
  ScratchDir dir;
  for (const char* name : {"b.mid", "A.MID", "c.Mid", "d.txt", "song[1].mid", "x y.mid", "ab.mid", "x.midi"})
    WriteText(dir.File(name), "");
  // A folder whose name fits the pattern is returned like a file, so callers that want only files
  // have to tell them apart themselves.
  ASSERT_TRUE(platform::CreateDir(dir.File("folder.mid")));
  // The system's order is the folder's order, so the names are compared
  // sorted. "x.midi" matches "*.mid" through its 8.3 name (X~1.MID), as on
  // Windows; "[" is no wildcard; "*" also returns "." and "..".
  const struct {
    const char* pattern;
    // These lists must stand in the byte order that Sorted gives, not in alphabetical order:
    // "A.MID" comes before "ab.mid" since 41 is below 61, and "x y.mid" before "x.midi" since the
    // blank (20) is below the dot (2E).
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

TEST(PlatformFindFiles, ALiteralNameComesBackAsTheFolderHoldsIt) {
  ScratchDir dir;
  WriteText(dir.File("a.mid"), "");
  // The three names cover a code page 932 byte 5C, letters outside that code page, and a character
  // that takes two UTF-16 units.
  for (const std::string& name : {std::string(u8"曲") + kHyou + ".mid", std::string(kFurElise), std::string(kEmoji)}) {
    WriteText(dir.File(name), "");
    // Comparing whole lists also proves that there is exactly one match and that it comes back as
    // a bare name, without the folder searched.
    EXPECT_EQ(platform::FindFiles(dir.File(name)), Names{name});
  }
  // The search asks for "A.MID", yet the answer is spelled "a.mid": the result is read from the
  // folder, not copied from the pattern.
  EXPECT_EQ(platform::FindFiles(dir.File("A.MID")), Names{"a.mid"});
  EXPECT_EQ(platform::FindFiles(dir.File(u8"für*")), Names{kFurElise}) << "case in any script";
}

// The split is made on the text alone, after the last backslash, slash or colon; the test creates
// none of these paths. "C:c.mid" therefore gives "C:", and adding a backslash there would change a
// path relative to the drive's current directory into one at its root.
TEST(PlatformPaths, DirectoryOfIsTheDriveAndDirectoryWithItsSeparator) {
  // They are std::string here so that + can join them to literals; two character pointers cannot
  // be added.
  const std::string hyou = kHyou, emoji = kEmoji;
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
      // UTF-8 has no byte 5C inside a character.
      {"C:\\" + hyou + "\\x.mid", "C:\\" + hyou + "\\"},
      {"C:\\" + hyou + ".mid", "C:\\"},
      {hyou + "x.mid", ""},
      {"C:\\a\\" + hyou, "C:\\a\\"},
      {"C:\\" + emoji + "\\" + emoji, "C:\\" + emoji + "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DirectoryOf(c.path), c.dir) << c.path;
}

TEST(PlatformPaths, TheTemporaryFolderExistsAndEndsInABackslash) {
  std::string temp;
  ASSERT_TRUE(platform::GetTempDir(&temp));
  // This has to stop the test on failure, because back() on an empty string is undefined.
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(IsDir(temp));
  EXPECT_EQ(platform::kSeparator, '\\');
}

TEST(PlatformPaths, SamePathComparesFullPathsWithoutRegardToCase) {
  ScratchDir dir;
  // The current directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::string before = platform::GetCurrentDir();
  WriteText(dir.File("Song.mid"), "");
  // The row with the bare "Song.mid" is the same file only while the scratch folder is current.
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  const std::string file = dir.File("Song.mid");
  // The last two rows guard the end of the comparison: "Song.mi_" differs in its final character
  // only, and "Song.mid2" starts with the whole of the other path. Neither of them exists on disk.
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
  // Windows does not remove a folder that is a process's current directory, so this must run
  // before the destructor of dir.
  ASSERT_TRUE(platform::SetCurrentDir(before));
}

TEST(PlatformFiles, MoveComparesNamesWithoutRegardToCase) {
  ScratchDir dir;
  WriteText(dir.File("from"), "source");
  WriteText(dir.File("to"), "target");
  // "TO" and "to" are one name to Windows, so the target counts as taken. The move must refuse it
  // instead of replacing it, which the next line checks by content.
  EXPECT_FALSE(platform::MoveFile(dir.File("from"), dir.File("TO")));
  EXPECT_EQ(ReadText(dir.File("to")), "target");
  // The in-place backup: SONG.MID becomes SONG.MI_.
  WriteText(dir.File("SONG.MID"), "song");
  EXPECT_TRUE(platform::MoveFile(dir.File("SONG.MID"), dir.File("SONG.MI_")));
  EXPECT_EQ(ReadText(dir.File("SONG.MI_")), "song");
}

TEST(PlatformFiles, AFolderHasNoFileSize) {
  ScratchDir dir;
  // The -1 keeps a failure apart from an empty file, whose size is 0.
  EXPECT_EQ(platform::FileSize(dir.path()), -1) << "a folder cannot be opened as a file";
}

TEST(PlatformFiles, TempFilesTakeThreeBytesOfThePrefix) {
  ScratchDir dir;
  // MakeTempFile is given the folder with its separator, the same form DirectoryOf returns, so the
  // two can be compared below.
  const std::string folder = dir.path() + "\\";
  const std::string first = platform::MakeTempFile(folder, "velm");
  // The first file still exists at this point, so the same folder and prefix must lead to another
  // name.
  const std::string second = platform::MakeTempFile(folder, "velm");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);
  // GetTempFileNameA keeps "vel" of "velm" and adds up to four hex digits.
  const std::regex name("vel[0-9A-F]{1,4}\\.tmp", std::regex::icase);
  // Cutting off the folder leaves the bare name, for example "vel1A2B.tmp", and regex_match
  // demands that all of it fits the pattern.
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(platform::DirectoryOf(path), folder);
    EXPECT_TRUE(std::regex_match(path.substr(folder.size()), name)) << path;
    // A size of 0, not -1, shows that the call has already created the file and so reserved its
    // name.
    EXPECT_EQ(platform::FileSize(path), 0);
  }
  EXPECT_EQ(ListDir(dir.path()).size(), 2u);
  // A folder that does not exist gives an empty string, not a file in some other place.
  EXPECT_EQ(platform::MakeTempFile(dir.File("missing\\"), "velm"), "");
}

// A target that cannot be replaced now (another program has it open without
// sharing its deletion) stays whole, and no copy stays beside it.
TEST(PlatformFiles, PlaceFileReplacesInOneStepOrLeavesTheTargetAsItWas) {
  ScratchDir dir;
  const std::string temp = dir.File("result.tmp");
  const std::string target = dir.File("song.mid");
  WriteText(temp, "converted");
  WriteText(target, "old");
  // Sharing is granted for reading and writing but not for deletion, so while this handle is open
  // Windows refuses to delete the target or to rename another file over it.
  HANDLE open = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(platform::PlaceFile(temp, target, false));
  CloseHandle(open);
  EXPECT_EQ(ReadText(target), "old");
  // The two names are the temporary file and the target; a half-made copy left by the failed
  // attempt would be a third.
  EXPECT_EQ(ListDir(dir.path()).size(), 2u);
  // The same call succeeds once the handle is closed, so the failed attempt left nothing in the
  // way of a retry.
  EXPECT_TRUE(platform::PlaceFile(temp, target, false));
  EXPECT_EQ(ReadText(target), "converted");
  // The source outlives the placing, so deleting it remains the caller's task.
  EXPECT_EQ(ReadText(temp), "converted");
  EXPECT_EQ(ListDir(dir.path()).size(), 2u);
}

// In place, the result gets the original's attributes and access list.
TEST(PlatformFiles, PlaceFileLikeGivesTheAttributesAndAccessListOfTheOriginal) {
  ScratchDir dir;
  const std::string original = dir.File("original");
  const std::string placed = dir.File("placed");
  // Gives the access list as text, so that the lists of two files can be compared as strings.
  auto accessList = [](const std::string& path) {
    DWORD size = 0;
    // With no buffer this call fails on purpose and only stores the number of bytes needed in
    // size.
    GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> security(size);
    char* text = nullptr;
    if (size == 0 || !GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, security.data(), size, &size) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(security.data(), SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text, nullptr))
      return std::string("<none>");
    std::string result = text;
    // The system allocated this text, so it is freed here, after the copy into result.
    LocalFree(text);
    return result;
  };
  constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
  // The explicit DWORD gives both elements one type, without which the list's type could not be
  // deduced.
  for (DWORD attributes : {DWORD{FILE_ATTRIBUTE_NORMAL}, kKept}) {
    SCOPED_TRACE(attributes);
    WriteText(original, "original");
    PSECURITY_DESCRIPTOR only = nullptr;
    // A protected list with one entry, full access for everyone. Being protected, it takes no
    // entries from the folder, so it can be told from the list a new file would inherit.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;WD)", SDDL_REVISION_1, &only,
                                                                     nullptr));
    SetFileSecurityA(original.c_str(), DACL_SECURITY_INFORMATION, only);
    LocalFree(only);
    // The attributes come after the text is written, since a read-only file cannot be opened for
    // writing.
    ASSERT_TRUE(SetFileAttributesA(original.c_str(), attributes));
    const std::string temp = platform::MakeTempFile(dir.path() + "\\", "velm");
    WriteText(temp, "converted");
    EXPECT_TRUE(platform::PlaceFileLike(temp, placed, original));
    EXPECT_EQ(ReadText(placed), "converted");
    // The mask drops bits that are not under test, such as the archive bit. In the first round
    // FILE_ATTRIBUTE_NORMAL leaves 0 on the right, in the second both bits remain.
    EXPECT_EQ(GetFileAttributesA(placed.c_str()) & kKept, attributes & kKept);
    EXPECT_EQ(accessList(placed), accessList(original));
    for (const std::string& path : {original, placed, temp}) {
      // DeleteFileA refuses a read-only file, and the next round could not write to one either, so
      // the attributes are cleared first.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(path.c_str());
    }
  }
}

TEST(PlatformFiles, RemoveTreeTakesAFolderWhoseNameEndsIn5C) {
  ScratchDir dir;
  const std::string hyou = dir.File(kHyou);
  ASSERT_TRUE(platform::CreateDir(hyou));
  // Windows removes only empty folders, so a subfolder with a file in it makes RemoveTree work
  // from the inside out.
  ASSERT_TRUE(platform::CreateDir(hyou + "\\sub"));
  WriteText(hyou + "\\velA1.tmp", "left over");
  WriteText(hyou + "\\sub\\b", "b");
  platform::RemoveTree(hyou);
  EXPECT_FALSE(platform::FileExists(hyou));
}

TEST(PlatformFindExecutable, AMidiFileHasNoAssociatedProgramInTheTestPrefix) {
  // Wine's FindExecutableA gives 31 (no association) for .mid; the prefix
  // of the tests has no MIDI player.
  ScratchDir dir;
  WriteText(dir.File("a.mid"), "MThd");
  // A marker value: the calls below must fail without writing to the caller's string.
  std::string program = "unchanged";
  EXPECT_FALSE(platform::FindExecutable(dir.File("a.mid"), &program));
  EXPECT_EQ(program, "unchanged");
  EXPECT_FALSE(platform::FindExecutable(dir.File("missing.mid"), &program));
}

}  // namespace
}  // namespace velmora::test
