// The Windows program's texts for what the conversion job tells: the
// messages of an outcome, the overwrite question. Plain C++ without
// <windows.h>, so that the native tests read them byte for byte.
#ifndef VELMORA_UI_JOB_TEXTS_H
#define VELMORA_UI_JOB_TEXTS_H

#include <string>

#include "job/outcome.h"
#include "resources/texts.h"

namespace velmora {

// A message box: its icon and text. No icon: nothing is shown.
struct JobMessage {
  enum class Icon { kNone, kError, kInformation } icon = Icon::kNone;
  std::string text;
};

// Each text in the column `language` of texts.h; Japanese unless told.

// The message after a file; `completion` when the Settings ask for the
// completion message.
JobMessage MessageOf(const Outcome& outcome, bool completion, TextColumn language = kJapaneseColumn);
// The message of a failed pass: `result`'s template with `path` in it (a
// "%" in the path is no format).
std::string PassErrorText(PassResult result, const std::string& path, TextColumn language = kJapaneseColumn);
std::string OverwriteQuestion(const std::string& path, TextColumn language = kJapaneseColumn);
std::string PlayerMissingText(TextColumn language = kJapaneseColumn);

}  // namespace velmora

#endif
