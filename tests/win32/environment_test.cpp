// The Wine environment the other tests rely on: the code page of the
// locale the run asks for, and texts compiled as UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

TEST(Environment, TheAnsiCodePageIsTheLocales) {
  // The scripts run the tests under ja_JP.UTF-8 (932) and en_US.UTF-8
  // (1252) and say which; another value means the prefix or the locale is
  // wrong (the locale not generated).
  const char* expected = std::getenv("VELMORA_EXPECT_ACP");
  EXPECT_EQ(GetACP(), expected ? std::strtoul(expected, nullptr, 10) : 932u);
}

TEST(Environment, TextsAreCompiledAsUtf8) {
  EXPECT_STREQ("曲", "\xE6\x9B\xB2");
}
