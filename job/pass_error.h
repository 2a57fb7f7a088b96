// The messages of a failed pass, built from its result and failedPath.
#ifndef VELMORA_JOB_PASS_ERROR_H
#define VELMORA_JOB_PASS_ERROR_H

#include <string>

#include "engine/engine.h"
#include "resources/texts.h"

namespace velmora {

// Message templates indexed by PassResult, "%s" standing for failedPath.
inline const char* const kErrorTemplates[5] = {
    TEXT_ERR_BAD_NAME, "\n", TEXT_ERR_CANNOT_READ, TEXT_ERR_NOT_SMF, TEXT_ERR_FILE,
};

// The path is put in as it is: a "%" in it is no format.
inline std::string FormatPassError(PassResult result, const std::string& failedPath) {
  const char* tmpl = (result >= 0 && result <= 4) ? kErrorTemplates[result] : "\n";
  std::string text;
  for (const char* p = tmpl; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      text += failedPath;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace velmora

#endif
