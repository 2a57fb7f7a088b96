#include "cli/console_text.h"

#include <windows.h>

#include <vector>

#include "cli/cli_texts.h"
#include "platform/code_page.h"

namespace velmora {

// The console shows the system code page: the text as UTF-8 by the one
// rule, then in that code page (code page 932 text comes out as it was).
std::string ConsoleText(const std::string& raw) {
  const std::string utf8 = MidiTextToUtf8(raw);
  if (utf8.empty()) return utf8;
  int wide = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::vector<wchar_t> utf16(wide > 0 ? wide : 1);
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), utf16.data(), wide);
  int size = WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return raw;
  std::string out(size, '\0');
  WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, &out[0], size, nullptr, nullptr);
  return out;
}

// Japanese where Windows' display language is.
Language UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::kJapanese : Language::kEnglish;
}

}  // namespace velmora
