// What the command line says, in English or Japanese, from one table: each
// text stands beside its counterpart, so a third language is a new column.
#ifndef VELMORA_CLI_CLI_TEXTS_H
#define VELMORA_CLI_CLI_TEXTS_H

#include <string>

#include "job/outcome.h"
#include "resources/texts.h"

namespace velmora {

// The language of this run's texts, a column of resources/texts.h, as the
// Windows program has it; English until told otherwise.
void UseLanguage(TextColumn language);
// This run's language.
TextColumn RunLanguage();
// Japanese where the locale says so (LC_ALL, LC_MESSAGES, LANG starting
// with "ja"; on Windows a Japanese display language), otherwise English.
TextColumn UserLanguage();

enum class Msg {
  kSourceMissing,
  kBadName,
  kCannotRead,
  kNotSmf,
  kFileError,
  kNotConverted,      // after the failure of pass 1 or of the check
  kNotPlaced,         // after the failure of pass 2 or of the placing
  kConverted,         // newSize, sourceSize, percent, saved
  kConvertedLarger,   // newSize, sourceSize, percent, bytes added
  kConvertedOneByte,        // the two above for a change of one byte, in a
  kConvertedOneByteLarger,  // language that has a form of its own
  kFolder,            // source
  kPathTooLong,       // the path
  kNotSmaller,        // source, bytes the result would add
  kNotSmallerOneByte,  // the same for one byte, in a language with a form of its own
  kOverwrite,
  kAnsweredNo,
  kNotATerminal,
  kYesNo,
  kNoPlayer,
  kNoMatch,
  kPlacedAnyway,      // source, what changes
  kRefused,           // source, what changes
  kResultUnreadable,  // (what changes:) the result cannot be read
  kResultMalformed,   // the reader's words
  kNotesChanged,      // track, channel, notes in the source, in the result
  kNotesChangedSeparator,
  kMoreNotesChanged,  // how many more
  kMusicPlacedAnyway, // source; the differences follow
  kMusicRefused,      // source; the differences follow
  kRules,             // the rules of the run
  kNoRules,
  kTryHelp,
  kNoSettingsFile,
  kNeedsList,
  kNeedsFile,
  kNeedsTwoFiles,
  kVerifyOnlyAlone,
  kNoFile,
  kUnknownOption,
  kUnknownRule,
  kAmbiguousOption,
  kNeedsNumber,
  kJobsNeedAnswer,
  kInterruptedWhile,  // source
  kInterruptedAfter,  // source
  kHelp,
  kCount
};

// The text in this run's language.
const char* TextOf(Msg msg);
// `any`, or `one` where `count` is 1 and this run's language has a form of
// its own for it.
const char* CountedText(Msg any, Msg one, long long count);
// The text with its "%s" filled in by `value`, taken as it is.
std::string TextWith(Msg msg, const std::string& value);

// The text of a failed outcome, or of one left as it was on purpose ("" for
// one converted or answered No).
std::string FailureText(const Outcome& outcome);
// Whether the run counts the outcome as done: converted, or left as it was
// on purpose (a folder, a result that would be larger).
bool Succeeded(const Outcome& outcome);
// The same as a code that stays the same in every language, for --json.
const char* FailureCode(const Outcome& outcome);
std::string CompletionText(const Outcome& outcome);
// What a pass or the scan that ended with `result` says of `path`.
std::string PassErrorText(PassResult result, const std::string& path);
std::string NotesLostText(const Outcome& outcome);
// A result that changes the music, placed all the same (--force).
std::string MusicPlacedText(const Outcome& outcome);

}  // namespace velmora

#endif
