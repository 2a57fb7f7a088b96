// The per-run work directory under the temporary folder.
#include <gtest/gtest.h>
#include <utime.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "job/work_dir.h"
#include "platform/platform.h"
#include "tests/job_support.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

class WorkDirTest : public ::testing::Test {
 protected:
  // A directory as a run leaves it: with a temporary file and, unless
  // `lock` is false, the lock file; nothing in it changed for `age` seconds.
  void LeaveDir(const std::string& name, bool lock, long long age = 0) {
    ASSERT_TRUE(platform::CreateDir(tmp.File(name)));
    WriteText(tmp.File(name + "/velm1234.tmp"), "left over");
    if (lock) WriteText(tmp.File(name + "/" + kWorkDirLock), "");
    const utimbuf then{std::time(nullptr) - age, std::time(nullptr) - age};
    ASSERT_EQ(utime(tmp.File(name).c_str(), &then), 0);
  }

  ScopedCwd cwd;
  ScratchDir tmp;
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
};

TEST_F(WorkDirTest, TheFirstFreeNameUnderTheTemporaryFolder) {
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/velmtmp0/");
  EXPECT_TRUE(work.own);
  EXPECT_TRUE(IsDir(work.path));
  EXPECT_EQ(ListDir(work.path), std::vector<std::string>{kWorkDirLock});
  EXPECT_EQ(platform::TakeLockFile(work.path + kWorkDirLock), platform::kNoLock) << "the run holds its lock";
  EXPECT_EQ(platform::GetCurrentDir(), tmp.path()) << "the temporary folder becomes current";
  RemoveWorkDir(work);
}

TEST_F(WorkDirTest, ATemporaryFolderWithItsSeparatorGetsNoSecond) {
  ScopedEnv slash("TMPDIR", tmp.path() + "/");
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/velmtmp0/");
  RemoveWorkDir(work);
}

TEST_F(WorkDirTest, WithoutATemporaryFolderTheCurrentDirectoryServes) {
  ScopedEnv missing("TMPDIR", tmp.File("missing"));
  ASSERT_TRUE(platform::SetCurrentDir(tmp.path()));
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/velmtmp0/");
  RemoveWorkDir(work);
}

TEST_F(WorkDirTest, ADirectoryWhoseRunStillLivesIsNeverTouched) {
  WorkDir first = CreateWorkDir();
  WriteText(first.path + "velm1234.tmp", "in use");
  WorkDir second = CreateWorkDir();
  EXPECT_EQ(second.path, tmp.path() + "/velmtmp1/") << "a second copy gets a directory of its own";
  EXPECT_EQ(ReadText(first.path + "velm1234.tmp"), "in use");
  EXPECT_EQ(RemoveWorkDir(first), 1);
  EXPECT_FALSE(platform::FileExists(tmp.File("velmtmp0")));
  EXPECT_TRUE(IsDir(tmp.File("velmtmp1")));
  RemoveWorkDir(second);
  EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
}

// At start-up a run removes what runs that are gone left, before it takes
// the first free name.
TEST_F(WorkDirTest, TheDirectoriesOfRunsThatAreGoneAreRemoved) {
  LeaveDir("velmtmp0", true);                         // a killed run's: its lock is free
  LeaveDir("velmtmp1", false, kLocklessWorkDirAge);   // no lock, long unchanged
  LeaveDir("velmtmp2", false, kLocklessWorkDirAge - 60);  // no lock, but maybe still in use
  ASSERT_TRUE(platform::CreateDir(tmp.File("velmtmp4")));  // a removal cut short behind its lock
  LeaveDir("velmtmp07", true);                        // not a name of ours
  LeaveDir("velmtmp1000", true);
  LeaveDir("velmtmpx", true);
  WriteText(tmp.File("velmtmp3"), "a file, not a directory");
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/velmtmp0/");
  EXPECT_EQ(ListDir(tmp.path()),
            (std::vector<std::string>{"velmtmp0", "velmtmp07", "velmtmp1000", "velmtmp2", "velmtmp3", "velmtmpx"}));
  EXPECT_EQ(ListDir(work.path), std::vector<std::string>{kWorkDirLock});
  EXPECT_EQ(ReadText(tmp.File("velmtmp2/velm1234.tmp")), "left over");
  EXPECT_EQ(ReadText(tmp.File("velmtmp3")), "a file, not a directory");
  RemoveWorkDir(work);
}

TEST_F(WorkDirTest, RemovalTakesTheFilesInsideWithIt) {
  WorkDir work = CreateWorkDir();
  WriteText(work.path + "velmABCD.tmp", "not deleted after a conversion");
  EXPECT_EQ(RemoveWorkDir(work), 1);
  EXPECT_FALSE(platform::FileExists(tmp.File("velmtmp0")));
  EXPECT_TRUE(IsDir(tmp.path()));
}

TEST_F(WorkDirTest, WithEveryNameTakenTheTemporaryFolderServesAndStays) {
  // Each name taken by a run in the making: no lock yet, a file inside.
  for (int n = 0; n < 1000; ++n) {
    const std::string dir = tmp.File("velmtmp" + std::to_string(n));
    ASSERT_TRUE(platform::CreateDir(dir));
    WriteText(dir + "/" + kWorkDirLock + ".new", "");
  }
  WriteText(tmp.File("other-program.tmp"), "not ours");
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/");
  EXPECT_FALSE(work.own);
  EXPECT_EQ(RemoveWorkDir(work), 1);
  EXPECT_EQ(ReadText(tmp.File("other-program.tmp")), "not ours");
  EXPECT_EQ(ListDir(tmp.path()).size(), 1001u);
}

// Runs that start and end side by side (each thread stands for a run: a
// lock is held by the open file, not by the process) each have a directory
// of their own for as long as they live, while each looks for the
// directories of runs that are gone.
TEST_F(WorkDirTest, RunsSideBySideEachKeepADirectoryOfTheirOwn) {
  std::mutex mutex;
  std::set<std::string> live;
  std::atomic<int> faults{0};
  auto run = [&] {
    for (int i = 0; i < 150; ++i) {
      WorkDir work = CreateWorkDir();
      if (!work.own) {
        ADD_FAILURE() << "no directory of its own";
        ++faults;
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!live.insert(work.path).second) {
          ADD_FAILURE() << work.path << " is another live run's too";
          ++faults;
        }
      }
      const std::string file = work.path + "velm0001.tmp";
      WriteText(file, "a conversion's");
      std::this_thread::yield();
      if (!platform::FileExists(file) || !platform::FileExists(work.path + kWorkDirLock)) {
        ADD_FAILURE() << work.path << " lost " << (platform::FileExists(file) ? "its lock" : "a file");
        ++faults;
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        live.erase(work.path);
      }
      RemoveWorkDir(work);
    }
  };
  std::vector<std::thread> runs;
  for (int t = 0; t < 8; ++t) runs.emplace_back(run);
  for (std::thread& t : runs) t.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_TRUE(ListDir(tmp.path()).empty());
}

}  // namespace
}  // namespace velmora::test
