#include "ui/job_texts.h"

#include <cstdio>

#include "resources/difference_texts.h"
#include "resources/text_format.h"
#include "resources/texts.h"

namespace velmora {

namespace {

// Message templates indexed by PassResult, "%s" standing for the path.
constexpr LocalText kErrorTemplates[5] = {
    TEXT_ERR_BAD_NAME, TEXTS("\n", "\n"), TEXT_ERR_CANNOT_READ, TEXT_ERR_NOT_SMF, TEXT_ERR_FILE,
};

std::string CompletionText(const Outcome& o, TextColumn language) {
  long long percent = o.sourceSize > 0 ? o.newSize * 100 / o.sourceSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, ForCount(TEXT_STR_DONE, TEXT_DONE_ONE_BYTE, language, o.sourceSize - o.newSize),
                static_cast<long>(o.newSize),
                static_cast<long>(o.sourceSize), static_cast<long>(percent),
                static_cast<long>(o.sourceSize - o.newSize));
  return text;
}

// The differences in the user's language; why the comparison could not be
// made as the comparison says it.
std::string MusicChangedLines(const Outcome& o, TextColumn language) {
  return o.differences.empty() ? o.musicChanged : DifferenceLines(o.differences, language);
}

JobMessage Information(std::string text) { return {JobMessage::Icon::kInformation, std::move(text)}; }

}  // namespace

std::string PassErrorText(PassResult result, const std::string& path, TextColumn language) {
  const int index = static_cast<int>(result);
  return FillIn((index >= 0 && index <= 4) ? kErrorTemplates[index][language] : "\n", path);
}

JobMessage MessageOf(const Outcome& o, bool completion, TextColumn language) {
  const std::string error = PassErrorText(o.passResult, o.failedPath, language);
  switch (o.failure) {
    case Failure::kNone:
      if (o.status == Status::kConverted && completion) return Information(CompletionText(o, language));
      return {};
    case Failure::kSourceMissing:
      return {JobMessage::Icon::kError, TEXT_STR_SOURCE_MISSING[language]};
    case Failure::kFolder:
      return Information(FillIn(TEXT_SKIPPED_FOLDER[language], o.source));
    case Failure::kPathTooLong:
      return Information(FillIn(TEXT_ERR_PATH_TOO_LONG[language], o.failedPath) + TEXT_STR_PASS1_FAILED[language]);
    case Failure::kMusicChanged:
      return Information(FillIn(TEXT_MUSIC_CHANGED[language], o.source) + MusicChangedLines(o, language) + "\n" +
                         TEXT_STR_PASS1_FAILED[language]);
    case Failure::kNotSmaller:
    {
      const long long larger = o.newSize - o.sourceSize;
      return Information(FillIn(
          FillNumber(ForCount(TEXT_SKIPPED_NOT_SMALLER, TEXT_SKIPPED_ONE_BYTE_LARGER, language, larger), larger).c_str(),
          o.source));
    }
    case Failure::kFilterPass:
    case Failure::kNotesLost:
      return Information(error + TEXT_STR_PASS1_FAILED[language]);
    case Failure::kCompactPass:
    case Failure::kNoTempFile:
      return Information(error + TEXT_PASS2_FAILED[language]);
    case Failure::kPlace:
      return Information(PassErrorText(kCannotCreateOutput, o.failedPath, language) + TEXT_PASS2_FAILED[language]);
  }
  return {};
}

std::string OverwriteQuestion(const std::string& path, TextColumn language) {
  return FillIn(TEXT_STR_OVERWRITE[language], path);
}

std::string PlayerMissingText(TextColumn language) { return TEXT_STR_NO_PLAYER[language]; }

}  // namespace velmora
