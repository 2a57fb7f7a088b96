#include <iconv.h>

#include "cli/console_text.h"

namespace velmora {

// Code page 932 to UTF-8; a byte that is no CP932 becomes '?'.
std::string Utf8Text(const std::string& raw) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return raw;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(raw.data());
  std::size_t inLeft = raw.size();
  while (inLeft > 0) {
    char* dst = buffer;
    std::size_t dstLeft = sizeof buffer;
    std::size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    if (rc == static_cast<std::size_t>(-1) && inLeft > 0 && dstLeft == sizeof buffer) {
      out += '?';
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

std::string ConsoleText(const std::string& raw) { return Utf8Text(raw); }

}  // namespace velmora
