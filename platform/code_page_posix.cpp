// The code page helpers that differ by system, on POSIX.
#include <iconv.h>

#include <cerrno>

#include "platform/code_page.h"

namespace velmora {
namespace platform {

namespace {
// The whole of `text` from one encoding to the other; false when a byte or
// character has no form there.
bool Convert(const char* to, const char* from, const std::string& text, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  bool ok = true;
  while (ok && inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out->append(buffer, dst - buffer);
    // A full buffer only asks for another round; anything else is no character.
    ok = rc != static_cast<std::size_t>(-1) || errno == E2BIG;
  }
  iconv_close(cd);
  return ok;
}
}  // namespace

bool Cp932ToUtf8(const std::string& text, std::string* utf8) { return Convert("UTF-8", "CP932", text, utf8); }

bool Utf8ToCp932(const std::string& utf8, std::string* cp932) { return Convert("CP932", "UTF-8", utf8, cp932); }

}  // namespace platform
}  // namespace velmora
