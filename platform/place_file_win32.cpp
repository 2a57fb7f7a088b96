// Placing a converted file on Windows: always a copy, so that the file gets
// the security settings of its folder, not those of the temporary folder.
#include <windows.h>

#include "platform/platform.h"

namespace velmora {
namespace platform {

bool PlaceFile(const std::string& from, const std::string& to, bool failIfExists) {
  return ::CopyFileA(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE) != 0;
}

}  // namespace platform
}  // namespace velmora
