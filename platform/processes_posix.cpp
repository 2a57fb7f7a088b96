// The associated program and starting it, on POSIX systems.
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "platform/platform.h"

extern char** environ;

namespace velmora {
namespace platform {

bool FindExecutable(const std::string&, std::string* program) {
  // The desktop's opener stands for the program associated with a file.
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    std::string candidate = dir + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) {
      *program = candidate;
      return true;
    }
  }
  return false;
}

bool StartProgram(const std::string& program, const std::string& file) {
  // Arguments go straight to the program: no shell sees either path.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  int rc = program.find('/') != std::string::npos
               ? posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ)
               : posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  return rc == 0;
}

}  // namespace platform
}  // namespace velmora
