// How the conversion of one file ended: what the front ends turn into
// their texts.
#ifndef VELMORA_JOB_OUTCOME_H
#define VELMORA_JOB_OUTCOME_H

#include <string>
#include <vector>

#include "engine/engine.h"
#include "verify/note_count.h"
#include "verify/verify.h"

namespace velmora {

enum class Status { kConverted, kSkipped, kFailed };

enum class Failure {
  kNone,
  kSourceMissing,  // there is no source
  kFolder,         // the source is a folder: skipped
  kPathTooLong,    // the target does not fit its field (failedPath); nothing is written
  kNoTempFile,     // no temporary file could be made; failedPath is the work dir
  kFilterPass,     // pass 1 ended with passResult; failedPath is the file it names
  kCompactPass,    // pass 2, the same
  kNotesLost,      // the result would lose or invent notes (notesLost); the source is as it was
  kMusicChanged,   // a player would hear the result otherwise (musicChanged); the source is as it was
  kNotSmaller,     // skipped: the result would be larger than its source, which stays as it is
  kPlace,          // the result could not be put at failedPath
};

struct Outcome {
  Status status = Status::kFailed;
  Failure failure = Failure::kNone;
  PassResult passResult = kPassOk;
  std::string failedPath;
  std::string source;
  std::string output;  // where the result went, once converted
  std::string backup;  // in place: the backup of the source
  long long sourceSize = -1;
  long long newSize = -1;
  Savings savings;  // what each rule saved, once both passes ran
  // What the result loses or invents, when it does: refused (kNotesLost) or,
  // when the job was told to, placed all the same.
  NotesFound notesLost;
  // What a player would hear otherwise in the result: the first differences
  // the full comparison found, one a line in English, or why it could not
  // compare; refused (kMusicChanged) or placed all the same when the job was
  // told to. `differences` holds them for a front end to word.
  std::string musicChanged;
  std::vector<VerifyDifference> differences;
};

// What a front end tells of an outcome: the one grouping of outcomes into
// messages, which each front end words in its user's language.
enum class Told {
  kNothing,       // answered No, cancelled, or converted without the completion message
  kConverted,     // bytes saved (negative: added), percent
  kSourceMissing,  // path: the source
  kFolder,        // path: the source
  kPathTooLong,   // path: the target that does not fit
  kMusicChanged,  // path: the source; the outcome's differences follow
  kNotSmaller,    // path: the source; bytes the result would add
  kNotConverted,  // pass 1 or the note check failed: passResult of path
  kNotPlaced,     // pass 2, the temporary file or the placing failed: passResult of path
};

struct OutcomeMessage {
  Told told = Told::kNothing;
  std::string path;
  PassResult passResult = kPassOk;
  long long bytes = 0;
  long long percent = 0;  // the new size in percent of the source's, in 64 bits
};

// The message of an outcome; `completion`: the completion message is asked
// for (the Settings' comp; the command line's report).
OutcomeMessage MessageFor(const Outcome& outcome, bool completion);

}  // namespace velmora

#endif
