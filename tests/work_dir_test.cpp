// The per-run work directory under the temporary folder.
#include <gtest/gtest.h>

#include "job/work_dir.h"
#include "platform/platform.h"
#include "tests/job_support.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

class WorkDirTest : public ::testing::Test {
 protected:
  ScopedCwd cwd;
  ScratchDir tmp;
  ScopedEnv tmpdir{"TMPDIR", tmp.path()};
};

TEST_F(WorkDirTest, TheFirstFreeNameUnderTheTemporaryFolder) {
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/velmtmp0/");
  EXPECT_TRUE(work.own);
  EXPECT_TRUE(IsDir(work.path));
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

TEST_F(WorkDirTest, ALeftOverDirectoryIsSkippedAndNeverTouched) {
  ASSERT_TRUE(platform::CreateDir(tmp.File("velmtmp0")));
  WriteText(tmp.File("velmtmp0/velm1234.tmp"), "left over");
  WorkDir first = CreateWorkDir();
  WorkDir second = CreateWorkDir();
  EXPECT_EQ(first.path, tmp.path() + "/velmtmp1/");
  EXPECT_EQ(second.path, tmp.path() + "/velmtmp2/") << "a second copy gets a directory of its own";
  EXPECT_EQ(RemoveWorkDir(first), 1);
  EXPECT_FALSE(platform::FileExists(tmp.File("velmtmp1")));
  EXPECT_TRUE(IsDir(tmp.File("velmtmp2")));
  RemoveWorkDir(second);
  EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{"velmtmp0"});
  EXPECT_EQ(ReadText(tmp.File("velmtmp0/velm1234.tmp")), "left over");
}

TEST_F(WorkDirTest, RemovalTakesTheFilesInsideWithIt) {
  WorkDir work = CreateWorkDir();
  WriteText(work.path + "velmABCD.tmp", "not deleted after a conversion");
  EXPECT_EQ(RemoveWorkDir(work), 1);
  EXPECT_FALSE(platform::FileExists(tmp.File("velmtmp0")));
  EXPECT_TRUE(IsDir(tmp.path()));
}

TEST_F(WorkDirTest, WithEveryNameTakenTheTemporaryFolderServesAndStays) {
  for (int n = 0; n < 1000; ++n) ASSERT_TRUE(platform::CreateDir(tmp.File("velmtmp" + std::to_string(n))));
  WriteText(tmp.File("other-program.tmp"), "not ours");
  WorkDir work = CreateWorkDir();
  EXPECT_EQ(work.path, tmp.path() + "/");
  EXPECT_FALSE(work.own);
  EXPECT_EQ(RemoveWorkDir(work), 1);
  EXPECT_EQ(ReadText(tmp.File("other-program.tmp")), "not ours");
  EXPECT_EQ(ListDir(tmp.path()).size(), 1001u);
}

}  // namespace
}  // namespace velmora::test
