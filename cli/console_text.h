// The command line's texts at the system's edge: the arguments as UTF-8,
// and the standard streams taking UTF-8. On Linux both are UTF-8 already;
// on Windows the arguments come from the wide command line, and the
// streams write Unicode to a console (any console code page shows it) and
// UTF-8 to a pipe or file.
#ifndef VELMORA_CLI_CONSOLE_TEXT_H
#define VELMORA_CLI_CONSOLE_TEXT_H

#include <string>
#include <vector>

namespace velmora {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

// From here on std::cout and std::cerr take UTF-8.
void UseUtf8Streams();

}  // namespace velmora

#endif
