#include "cli/console_text.h"

#include "platform/code_page.h"

namespace velmora {

std::string ConsoleText(const std::string& raw) { return platform::Cp932ToUtf8(raw); }

}  // namespace velmora
