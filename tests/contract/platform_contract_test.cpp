// The platform contract both layers must give: the native tests run these
// on the POSIX layer, the Wine tests on the Win32 one. What one platform
// adds (the order of a search, short names, case, code page 932) is tested
// beside its layer.
#include <gtest/gtest.h>

#include "tests/contract/contract_support.h"

namespace velmora::test {
namespace {

using Names = std::vector<std::string>;

// FindFiles gives bare names without their folder, so the results are compared with "a.mid" and
// not with a full path.
TEST(PlatformFindFiles, ALiteralNameFindsThatFileAlone) {
  ScratchDir dir;
  WriteText(dir.File("a.mid"), "");
  // This name begins with the whole name searched for, so a search that only compares the
  // beginning would return two names.
  WriteText(dir.File("a.mid2"), "");
  EXPECT_EQ(platform::FindFiles(dir.File("a.mid")), Names{"a.mid"});
  EXPECT_EQ(platform::FindFiles(dir.File("none.mid")), Names{});
  // A missing folder gives the same empty list as a missing file, so a caller cannot tell the two
  // apart from the result.
  EXPECT_EQ(platform::FindFiles(FileIn(dir, "missing", "a.mid")), Names{});
  EXPECT_EQ(platform::FindFiles(dir.path() + platform::kSeparator), Names{})
      << "a folder path with no name matches nothing";
}

// The current directory belongs to the whole process, not to this test. It is therefore saved
// first and set back last, while the scratch folder is still in scope.
TEST(PlatformFindFiles, ARelativePatternSearchesTheCurrentDirectory) {
  ScratchDir dir;
  const std::string before = platform::GetCurrentDir();
  WriteText(dir.File("r.mid"), "");
  ASSERT_TRUE(platform::SetCurrentDir(dir.path()));
  EXPECT_EQ(platform::FindFiles("*.mid"), Names{"r.mid"});
  EXPECT_EQ(platform::FindFiles("r.mid"), Names{"r.mid"});
  // The searches above must not have moved the process into another directory, even for a moment
  // that lasts past the call.
  EXPECT_EQ(platform::GetCurrentDir(), dir.path());
  EXPECT_FALSE(platform::SetCurrentDir(dir.File("missing")));
  EXPECT_FALSE(platform::SetCurrentDir(""));
  EXPECT_EQ(platform::GetCurrentDir(), dir.path()) << "a failed change leaves the directory";
  ASSERT_TRUE(platform::SetCurrentDir(before));
}

// A refused move has to leave both files as they were. POSIX rename() silently replaces an
// existing target, so a layer that relied on it alone would fail here.
TEST(PlatformFiles, MoveFailsWhenTheTargetExists) {
  ScratchDir dir;
  WriteText(dir.File("from"), "source");
  WriteText(dir.File("to"), "target");
  EXPECT_FALSE(platform::MoveFile(dir.File("from"), dir.File("to")));
  EXPECT_EQ(ReadText(dir.File("from")), "source");
  EXPECT_EQ(ReadText(dir.File("to")), "target");
  EXPECT_TRUE(platform::MoveFile(dir.File("from"), dir.File("new")));
  EXPECT_FALSE(platform::FileExists(dir.File("from")));
  EXPECT_EQ(ReadText(dir.File("new")), "source");
  EXPECT_FALSE(platform::MoveFile(dir.File("gone"), dir.File("other")));
}

// The last argument of CopyFile chooses what happens to an existing target: true refuses and
// leaves it alone, false overwrites it.
TEST(PlatformFiles, CopyHonoursFailIfExists) {
  ScratchDir dir;
  // The bytes include a NUL, a CR LF pair and 1A, which text mode on Windows may translate or take
  // for the end of the file. The length 6 is given because a string made from the literal alone
  // would stop at the leading NUL.
  const std::string data("\x00\x01\xFF\x0D\x0A\x1A", 6);
  WriteText(dir.File("from"), data);
  // The target's 31 bytes outnumber the 6 of the source, so an overwrite that does not cut the
  // file first would leave the old tail behind.
  WriteText(dir.File("to"), "a longer target than the source");
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), dir.File("to"), true));
  EXPECT_EQ(ReadText(dir.File("to")), "a longer target than the source");
  EXPECT_TRUE(platform::CopyFile(dir.File("from"), dir.File("to"), false));
  EXPECT_EQ(ReadText(dir.File("to")), data);
  EXPECT_TRUE(platform::CopyFile(dir.File("from"), dir.File("new"), true));
  EXPECT_EQ(ReadText(dir.File("new")), data);
  EXPECT_EQ(ReadText(dir.File("from")), data);
  EXPECT_FALSE(platform::CopyFile(dir.File("none"), dir.File("x"), false));
  // A copy without a source must not leave an empty target, so the target may not be created
  // before the source is known to open.
  EXPECT_FALSE(platform::FileExists(dir.File("x")));
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), FileIn(dir, "missing", "x"), false));
  EXPECT_FALSE(platform::CopyFile(dir.File("from"), "", true)) << "an empty fixed output file";
}

// The backup is a second name of the file (or a copy of it); replacing the
// file afterwards leaves the backup with the original.
TEST(PlatformFiles, ABackupKeepsTheOriginalWhenTheFileIsReplaced) {
  ScratchDir dir;
  const std::string file = dir.File("a.mid"), backup = dir.File("a.mi_");
  WriteText(file, "original");
  ASSERT_TRUE(platform::MakeBackup(file, backup));
  EXPECT_EQ(ReadText(file), "original");
  EXPECT_EQ(ReadText(backup), "original");
  // A backup is not written over, since the one there may hold the only copy of the original.
  EXPECT_FALSE(platform::MakeBackup(file, backup)) << "a backup there already";
  const std::string temp = dir.File("result.tmp");
  WriteText(temp, "result");
  // The backup may be a second name of the same file. Writing the result into that file in place
  // would change both names, so the new content has to arrive as another file under the old name.
  ASSERT_TRUE(platform::PlaceFileLike(temp, file, backup));
  EXPECT_EQ(ReadText(file), "result");
  EXPECT_EQ(ReadText(backup), "original");
  EXPECT_FALSE(platform::MakeBackup(dir.File("missing"), dir.File("missing_")));
  EXPECT_FALSE(platform::FileExists(dir.File("missing_")));
}

// A file beside a target is held while its run lives: another run deletes
// it only once no one holds it (the run was killed).
TEST(PlatformFiles, AHeldTemporaryFileIsDeletedOnlyWhenNoOneHoldsIt) {
  ScratchDir dir;
  ScratchDir target;
  const std::string from = dir.File("work.tmp");
  WriteText(from, "content");
  const platform::HeldTemp held = platform::TakeTempFileInto(from, target.path() + platform::kSeparator);
  ASSERT_FALSE(held.path.empty());
  // DirectoryOf keeps the trailing separator, and so the name below starts one character after the
  // folder's path.
  EXPECT_EQ(platform::DirectoryOf(held.path), target.path() + platform::kSeparator);
  const std::string name = held.path.substr(target.path().size() + 1);
  // The comparison takes the first 8 characters of the name and gives 0 only when the prefix is
  // exactly those 8.
  EXPECT_EQ(name.compare(0, 8, platform::kBesidePrefix), 0) << name;
  EXPECT_EQ(ReadText(held.path), "content");
  // The holder and the deleter are the same process here, so the hold must also work within one
  // process. POSIX fcntl record locks, for one, would not conflict.
  EXPECT_FALSE(platform::DeleteUnheldFile(held.path));
  EXPECT_TRUE(platform::FileExists(held.path));
  // Releasing ends only the hold and leaves the file on disk, which is why the next call still has
  // something to delete.
  platform::ReleaseTemp(held);
  EXPECT_TRUE(platform::DeleteUnheldFile(held.path));
  EXPECT_FALSE(platform::FileExists(held.path));
  EXPECT_FALSE(platform::DeleteUnheldFile(held.path)) << "gone";
}

TEST(PlatformFiles, SizeExistenceAndDeletion) {
  ScratchDir dir;
  WriteText(dir.File("f"), "12345");
  EXPECT_EQ(platform::FileSize(dir.File("f")), 5);
  EXPECT_TRUE(platform::FileExists(dir.File("f")));
  EXPECT_TRUE(platform::FileExists(dir.path())) << "a folder exists too";
  EXPECT_TRUE(platform::DeleteFile(dir.File("f")));
  // A size of -1 stands for a file that is not there, which leaves 0 free for an empty one.
  EXPECT_EQ(platform::FileSize(dir.File("f")), -1);
  EXPECT_FALSE(platform::FileExists(dir.File("f")));
  EXPECT_FALSE(platform::DeleteFile(dir.File("f")));
}

// Because an existing folder is a failure, a caller that gets true knows it made the folder
// itself. Only the last part of the path is created, never a missing parent.
TEST(PlatformFiles, CreateDirFailsWhenItExists) {
  ScratchDir dir;
  EXPECT_TRUE(platform::CreateDir(dir.File("d")));
  EXPECT_FALSE(platform::CreateDir(dir.File("d")));
  EXPECT_TRUE(IsDir(dir.File("d")));
  EXPECT_FALSE(platform::CreateDir(FileIn(dir, "missing", "d")));
  WriteText(dir.File("f"), "");
  EXPECT_FALSE(platform::CreateDir(dir.File("f"))) << "a file of that name";
}

// The tree holds a file and a subfolder with a file of its own, so the contents have to go, at
// every depth, before the folders can.
TEST(PlatformFiles, RemoveTreeDeletesTheFolderWithWhatIsInIt) {
  ScratchDir dir;
  const std::string tree = dir.File("velmtmp0");
  ASSERT_TRUE(platform::CreateDir(tree));
  ASSERT_TRUE(platform::CreateDir(FileIn(dir, "velmtmp0", "sub")));
  WriteText(FileIn(dir, "velmtmp0", "velA1.tmp"), "left over");
  WriteText(FileIn(dir, "velmtmp0", std::string("sub") + platform::kSeparator + "b"), "b");
  platform::RemoveTree(tree);
  EXPECT_FALSE(platform::FileExists(tree));
  WriteText(dir.File("keep"), "");
  platform::RemoveTree(dir.File("missing"));
  EXPECT_EQ(ListDir(dir.path()), Names{"keep"}) << "removing a missing folder touches nothing";
}

TEST(PlatformFiles, OnlyADirectoryHasAnAge) {
  ScratchDir dir;
  WriteText(dir.File("f"), "");
  // The folder was made a moment ago, so 0 is a valid age and must stay distinct from the -1 for
  // anything that is no directory.
  EXPECT_GE(platform::DirectoryAge(dir.path()), 0);
  EXPECT_EQ(platform::DirectoryAge(dir.File("f")), -1);
  EXPECT_EQ(platform::DirectoryAge(dir.File("missing")), -1);
}

// The lock of a work dir: whoever holds it, no one else takes it; a lock
// file that no one holds any more is taken.
TEST(PlatformLocks, ALockFileIsHeldUntilItsTreeIsRemoved) {
  ScratchDir dir;
  const std::string tree = dir.File("velmtmp0");
  const std::string path = FileIn(dir, "velmtmp0", "velmora.lock");
  ASSERT_TRUE(platform::CreateDir(tree));
  const platform::LockHandle made = platform::CreateLockFile(path);
  ASSERT_NE(made, platform::kNoLock);
  EXPECT_EQ(ListDir(tree), Names{"velmora.lock"});
  // The second attempt comes from the same process as the first and must be refused all the same.
  EXPECT_EQ(platform::TakeLockFile(path), platform::kNoLock) << "held by its maker";
  WriteText(FileIn(dir, "velmtmp0", "velA1.tmp"), "");
  // The lock file lies inside the tree it guards, so the removal gets the handle along with the
  // folder, and both must be gone afterwards.
  platform::RemoveLockedTree(tree, made);
  EXPECT_FALSE(platform::FileExists(tree));

  ASSERT_TRUE(platform::CreateDir(tree));
  // An ordinary file under the lock's name stands for one left by a run that ended. Being held
  // decides whether it can be taken, not its mere existence.
  WriteText(path, "");
  const platform::LockHandle taken = platform::TakeLockFile(path);
  ASSERT_NE(taken, platform::kNoLock) << "a lock file no one holds";
  EXPECT_EQ(platform::TakeLockFile(path), platform::kNoLock) << "held by its taker";
  platform::RemoveLockedTree(tree, taken);
  EXPECT_FALSE(platform::FileExists(tree));

  // Taking never creates the file, and creating never makes the folder: the tree was just removed,
  // so both give kNoLock.
  EXPECT_EQ(platform::TakeLockFile(path), platform::kNoLock) << "no such file";
  EXPECT_EQ(platform::CreateLockFile(path), platform::kNoLock) << "no such folder";
}

}  // namespace
}  // namespace velmora::test
