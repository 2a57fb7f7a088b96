// The code page helpers that differ by system, on POSIX.
#include <iconv.h>

#include <cerrno>

#include "platform/code_page.h"

namespace velmora {
namespace platform {

bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool Cp932ToUtf8(const std::string& text, std::string* utf8) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  utf8->clear();
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  bool ok = true;
  while (ok && inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    utf8->append(buffer, dst - buffer);
    // A full buffer only asks for another round; anything else is no character.
    ok = rc != static_cast<std::size_t>(-1) || errno == E2BIG;
  }
  iconv_close(cd);
  return ok;
}

}  // namespace platform
}  // namespace velmora
