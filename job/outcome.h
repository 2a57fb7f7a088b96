// How the conversion of one file ended: what the front ends turn into
// their texts.
#ifndef VELMORA_JOB_OUTCOME_H
#define VELMORA_JOB_OUTCOME_H

#include <string>
#include <vector>

#include "engine/engine.h"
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
  std::string notesLost;
  // What a player would hear otherwise in the result: the first differences
  // the full comparison found, one a line in English, or why it could not
  // compare; refused (kMusicChanged) or placed all the same when the job was
  // told to. `differences` holds them for a front end to word.
  std::string musicChanged;
  std::vector<VerifyDifference> differences;
};

}  // namespace velmora

#endif
