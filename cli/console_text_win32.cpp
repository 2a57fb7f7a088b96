#include "cli/console_text.h"

namespace velmora {

// The console shows code page 932 itself: the bytes go out as they are.
std::string ConsoleText(const std::string& raw) { return raw; }

}  // namespace velmora
