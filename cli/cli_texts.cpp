#include "cli/cli_texts.h"

#include <cstdio>

#include "resources/text_format.h"
#include "resources/texts.h"

namespace velmora {

namespace {

// The Windows program's texts are made for a message box and start and end
// with line breaks; on a terminal each is one block.
std::string OneBlock(const std::string& text) {
  std::size_t begin = text.find_first_not_of('\n');
  if (begin == std::string::npos) return std::string();
  std::size_t end = text.find_last_not_of('\n');
  return text.substr(begin, end - begin + 1);
}

// What a failed pass names, by its result.
const char* PassTemplate(PassResult result) {
  switch (result) {
    case 0: return TEXT_ERR_BAD_NAME;
    case kCannotOpenInput: return TEXT_ERR_CANNOT_READ;
    case kNotSmf: return TEXT_ERR_NOT_SMF;
    case kCannotCreateOutput: return TEXT_ERR_FILE;
    default: return "";
  }
}

struct FailureLine {
  Failure failure;
  const char* ending;  // after the text of the pass result
};

constexpr FailureLine kFailureLines[] = {
    {Failure::kNoTempFile, TEXT_PASS2_FAILED},  {Failure::kFilterPass, TEXT_STR_PASS1_FAILED},
    {Failure::kCompactPass, TEXT_PASS2_FAILED}, {Failure::kNotesLost, TEXT_STR_PASS1_FAILED},
    {Failure::kPlace, TEXT_PASS2_FAILED},
};

}  // namespace

std::string FailureText(const Outcome& o) {
  if (o.failure == Failure::kSourceMissing) return TEXT_STR_SOURCE_MISSING;
  for (const FailureLine& line : kFailureLines) {
    if (line.failure != o.failure) continue;
    std::string text = FillIn(PassTemplate(o.passResult), o.failedPath) + line.ending;
    if (o.originalAtBackup) text += FillIn(TEXT_ORIGINAL_KEPT_AS, o.backup);
    return OneBlock(text);
  }
  return std::string();
}

std::string CompletionText(const Outcome& o) {
  long long percent = o.sourceSize > 0 ? o.newSize * 100 / o.sourceSize : 0;
  char text[256];
  std::snprintf(text, sizeof text, TEXT_STR_DONE, static_cast<long>(o.newSize), static_cast<long>(o.sourceSize),
                static_cast<long>(percent), static_cast<long>(o.sourceSize - o.newSize));
  return OneBlock(text);
}

std::string NotesLostText(const Outcome& o) {
  return o.source + (o.status == Status::kConverted
                         ? ": placed all the same (--force), though the result changes the notes: "
                         : ": not converted, the result would change the notes: ") +
         o.notesLost;
}

std::string OverwriteText(const std::string& path) { return OneBlock(FillIn(TEXT_STR_OVERWRITE, path)); }

std::string PlayerMissingText() { return TEXT_STR_NO_PLAYER; }

}  // namespace velmora
