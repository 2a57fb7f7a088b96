#include "ui/job_texts.h"

#include <cstdio>

#include "resources/text_format.h"
#include "resources/texts.h"

namespace velmora {

namespace {

// Message templates indexed by PassResult, "%s" standing for the path.
const char* const kErrorTemplates[5] = {
    TEXT_ERR_BAD_NAME, "\n", TEXT_ERR_CANNOT_READ, TEXT_ERR_NOT_SMF, TEXT_ERR_FILE,
};

std::string CompletionText(const Outcome& o) {
  long long percent = o.sourceSize > 0 ? o.newSize * 100 / o.sourceSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, TEXT_STR_DONE, static_cast<long>(o.newSize), static_cast<long>(o.sourceSize),
                static_cast<long>(percent), static_cast<long>(o.sourceSize - o.newSize));
  return text;
}

JobMessage Information(std::string text) { return {JobMessage::Icon::kInformation, std::move(text)}; }

}  // namespace

std::string PassErrorText(PassResult result, const std::string& path) {
  return FillIn((result >= 0 && result <= 4) ? kErrorTemplates[result] : "\n", path);
}

JobMessage MessageOf(const Outcome& o, bool completion) {
  switch (o.failure) {
    case Failure::kNone:
      if (o.status == Status::kConverted && completion) return Information(CompletionText(o));
      return {};
    case Failure::kSourceMissing:
      return {JobMessage::Icon::kError, TEXT_STR_SOURCE_MISSING};
    case Failure::kFilterPass:
    case Failure::kNotesLost:
      return Information(PassErrorText(o.passResult, o.failedPath) + TEXT_STR_PASS1_FAILED);
    case Failure::kCompactPass:
    case Failure::kNoTempFile:
      return Information(PassErrorText(o.passResult, o.failedPath) + TEXT_PASS2_FAILED);
    case Failure::kPlace: {
      std::string text = PassErrorText(kCannotCreateOutput, o.failedPath) + TEXT_PASS2_FAILED;
      if (o.originalAtBackup) text += FillIn(TEXT_ORIGINAL_KEPT_AS, o.backup);
      return Information(text);
    }
  }
  return {};
}

std::string OverwriteQuestion(const std::string& path) { return FillIn(TEXT_STR_OVERWRITE, path); }

std::string PlayerMissingText() { return TEXT_STR_NO_PLAYER; }

}  // namespace velmora
