// Raw bytes from files (track names, usually code page 932) made fit for
// the console: UTF-8 on Linux, the code page itself on Windows.
#ifndef VELMORA_CLI_CONSOLE_TEXT_H
#define VELMORA_CLI_CONSOLE_TEXT_H

#include <string>

namespace velmora {

std::string ConsoleText(const std::string& raw);

}  // namespace velmora

#endif
