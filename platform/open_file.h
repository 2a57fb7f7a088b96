// Opening a file by its UTF-8 path, for the code that reads and writes
// through <cstdio> and file descriptors and depends on the standard library
// only: the engine's streams and the verifier's reader. On Windows the path
// goes to the wide functions (_wfopen, _wopen), so any name the file system
// takes opens on any code page; elsewhere the bytes are the path.
#ifndef VELMORA_PLATFORM_OPEN_FILE_H
#define VELMORA_PLATFORM_OPEN_FILE_H

#include <fcntl.h>

#include <cstdio>
#include <string>

#include "platform/code_page.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace velmora {

#ifdef _WIN32
// UTF-8 as UTF-16, what is no UTF-8 as U+FFFD.
inline std::wstring WidePath(const std::string& utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = Utf8SequenceLength(b);
    char32_t c = length == 0 || i + length > utf8.size() ? 0xFFFD : length == 1 ? b : b & (0xFF >> (length + 1));
    for (std::size_t k = 1; c != 0xFFFD && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
      c = IsUtf8Continuation(next) ? (c << 6) | (next & 0x3F) : 0xFFFD;
    }
    i += length == 0 || c == 0xFFFD ? 1 : length;
    if (c >= 0x10000) {
      out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

inline std::FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
}

inline int OpenDescriptor(const std::string& path, int flags, int permissions) {
  return _wopen(WidePath(path).c_str(), flags, permissions);
}
#else
inline std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

inline int OpenDescriptor(const std::string& path, int flags, int permissions) {
  return open(path.c_str(), flags, permissions);
}
#endif

}  // namespace velmora

#endif
