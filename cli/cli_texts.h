// What the command line says, from its own table: the failure of a file,
// the completion line, the overwrite question, a player that did not start.
#ifndef VELMORA_CLI_CLI_TEXTS_H
#define VELMORA_CLI_CLI_TEXTS_H

#include <string>

#include "job/outcome.h"

namespace velmora {

// The text of a failed outcome ("" for one that did not fail).
std::string FailureText(const Outcome& outcome);
// The line after a converted file.
std::string CompletionText(const Outcome& outcome);
// What a result that changes the notes made of the file.
std::string NotesLostText(const Outcome& outcome);
std::string OverwriteText(const std::string& path);
std::string PlayerMissingText();

}  // namespace velmora

#endif
