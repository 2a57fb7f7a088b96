#include "cli/console_text.h"

#include <cstdlib>
#include <cstring>

#include "cli/cli_texts.h"

namespace velmora {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void UseUtf8Streams() {}

// The first of LC_ALL, LC_MESSAGES and LANG that is set decides, as for
// the messages of any program.
TextColumn UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::strncmp(value, "ja", 2) == 0 ? kJapaneseColumn : kEnglishColumn;
  }
  return kEnglishColumn;
}

}  // namespace velmora
