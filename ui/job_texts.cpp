/*
 * Words the result of a conversion for the user in the chosen language. MessageOf has MessageFor
 * decide which case applies, then picks that case's template and fills in path and numbers.
 * PassErrorText supplies the first part of the messages about a failed pass, and MessageOf adds
 * what the failure led to. Nothing is kept between calls.
 */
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

// Both templates receive the same four long values in this order: new size, source size, percent,
// bytes. The result is cut at 255 bytes.
std::string CompletionText(const Outcome& o, const OutcomeMessage& m, TextColumn language) {
  char text[256];
  std::snprintf(text, sizeof text, ForCount(TEXT_STR_DONE, TEXT_DONE_ONE_BYTE, language, m.bytes),
                static_cast<long>(o.newSize), static_cast<long>(o.sourceSize), static_cast<long>(m.percent),
                static_cast<long>(m.bytes));
  return text;
}

// The differences in the user's language; why the comparison could not be
// made as the comparison says it.
std::string MusicChangedLines(const Outcome& o, TextColumn language) {
  // An empty list means there is nothing to itemise, so the comparison's own text is used
  // untranslated.
  return o.differences.empty() ? o.musicChanged : DifferenceLines(o.differences, language);
}

JobMessage Information(std::string text) { return {JobMessage::Icon::kInformation, std::move(text)}; }

}  // namespace

std::string PassErrorText(PassResult result, const std::string& path, TextColumn language) {
  const int index = static_cast<int>(result);
  // The table has slots 0 to 4 in the order of PassResult; any other value yields a bare line
  // break instead of reading past the end.
  return FillIn((index >= 0 && index <= 4) ? kErrorTemplates[index][language] : "\n", path);
}

JobMessage MessageOf(const Outcome& o, bool completion, TextColumn language) {
  const OutcomeMessage m = MessageFor(o, completion);
  switch (m.told) {
    case Told::kNothing: return {};
    case Told::kConverted: return Information(CompletionText(o, m, language));
    case Told::kSourceMissing: return {JobMessage::Icon::kError, TEXT_STR_SOURCE_MISSING[language]};
    case Told::kFolder: return Information(FillIn(TEXT_SKIPPED_FOLDER[language], m.path));
    case Told::kPathTooLong:
      return Information(FillIn(TEXT_ERR_PATH_TOO_LONG[language], m.path) + TEXT_STR_PASS1_FAILED[language]);
    case Told::kMusicChanged:
      return Information(FillIn(TEXT_MUSIC_CHANGED[language], m.path) + MusicChangedLines(o, language) + "\n" +
                         TEXT_STR_PASS1_FAILED[language]);
    case Told::kNotSmaller: {
      // The number goes in before the path, so nothing in a file name can be taken for the
      // number's place.
      const char* tmpl = ForCount(TEXT_SKIPPED_NOT_SMALLER, TEXT_SKIPPED_ONE_BYTE_LARGER, language, m.bytes);
      return Information(FillIn(FillNumber(tmpl, m.bytes).c_str(), m.path));
    }
    case Told::kNotConverted:
      return Information(PassErrorText(m.passResult, m.path, language) + TEXT_STR_PASS1_FAILED[language]);
    case Told::kNotPlaced:
      return Information(PassErrorText(m.passResult, m.path, language) + TEXT_PASS2_FAILED[language]);
  }
  // Reached only for a value outside the cases above; like kNothing, it gives an empty message.
  return {};
}

std::string OverwriteQuestion(const std::string& path, TextColumn language) {
  return FillIn(TEXT_STR_OVERWRITE[language], path);
}

std::string PlayerMissingText(TextColumn language) { return TEXT_STR_NO_PLAYER[language]; }

}  // namespace velmora
