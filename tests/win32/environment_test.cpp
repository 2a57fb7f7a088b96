// The Wine environment the other tests rely on: the Japanese code page.
#include <gtest/gtest.h>
#include <windows.h>

TEST(Environment, TheAnsiCodePageIs932) {
  // 1252 or 65001 here means the prefix or the locale is wrong
  // (LC_ALL=ja_JP.UTF-8, with the locale generated).
  EXPECT_EQ(GetACP(), 932u);
}

TEST(Environment, TextsAreCompiledAsCodePage932) {
  // The core is compiled with -fexec-charset=CP932.
  EXPECT_STREQ("曲", "\x8B\xC8");
}
