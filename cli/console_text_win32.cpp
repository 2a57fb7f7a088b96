#include "cli/console_text.h"

#include <windows.h>

#include "cli/cli_texts.h"

namespace velmora {

// The console shows code page 932 itself: the bytes go out as they are.
std::string ConsoleText(const std::string& raw) { return raw; }

// Japanese where Windows' display language is.
Language UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::kJapanese : Language::kEnglish;
}

}  // namespace velmora
