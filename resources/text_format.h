// Filling a path into a text of texts.h, for both front ends.
#ifndef VELMORA_RESOURCES_TEXT_FORMAT_H
#define VELMORA_RESOURCES_TEXT_FORMAT_H

#include <string>

#include "resources/texts.h"

namespace velmora {

// `any`, or `one` where `count` is 1 and the language has a form of its own.
inline const char* ForCount(const LocalText& any, const LocalText& one, TextColumn language, long long count) {
  return count == 1 && one[language] ? one[language] : any[language];
}

// `tmpl` with its one "%s" replaced by `path`, taken as it is: a "%" in the
// path is no format.
inline std::string FillIn(const char* tmpl, const std::string& path) {
  std::string text;
  for (const char* p = tmpl; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      text += path;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// `tmpl` with its "%ld" replaced by `number`.
inline std::string FillNumber(const char* tmpl, long long number) {
  std::string text = tmpl;
  const std::size_t at = text.find("%ld");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(number));
  return text;
}

}  // namespace velmora

#endif
