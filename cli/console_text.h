// Texts inside MIDI files (track names, the title) made fit for the
// console: decoded by MidiTextToUtf8, then UTF-8 on Linux and the system
// code page on Windows.
#ifndef VELMORA_CLI_CONSOLE_TEXT_H
#define VELMORA_CLI_CONSOLE_TEXT_H

#include <string>

namespace velmora {

std::string ConsoleText(const std::string& raw);

}  // namespace velmora

#endif
