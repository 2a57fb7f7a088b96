/*
 * Picks the message for an outcome by its failure, with failedPath as the path to begin with. A
 * case that returns keeps that path; one that breaks ends with the source's path instead.
 */
#include "job/outcome.h"

namespace velmora {

OutcomeMessage MessageFor(const Outcome& o, bool completion) {
  OutcomeMessage m;
  m.path = o.failedPath;
  m.passResult = o.passResult;
  switch (o.failure) {
    case Failure::kNone:
      if (o.status != Status::kConverted || !completion) return m;
      m.told = Told::kConverted;
      // 1000 bytes converted to 750 give 250 bytes and 75 percent, the fraction dropped; an empty
      // source gives 0 percent, not a division by zero.
      m.bytes = o.sourceSize - o.newSize;
      m.percent = o.sourceSize > 0 ? o.newSize * 100 / o.sourceSize : 0;
      return m;
    case Failure::kSourceMissing: m.told = Told::kSourceMissing; break;
    case Failure::kFolder: m.told = Told::kFolder; break;
    case Failure::kPathTooLong: m.told = Told::kPathTooLong; return m;
    case Failure::kMusicChanged: m.told = Told::kMusicChanged; break;
    case Failure::kNotSmaller:
      m.told = Told::kNotSmaller;
      m.bytes = o.newSize - o.sourceSize;
      break;
    case Failure::kFilterPass:
    case Failure::kNotesLost: m.told = Told::kNotConverted; return m;
    case Failure::kCompactPass:
    case Failure::kNoTempFile: m.told = Told::kNotPlaced; return m;
    case Failure::kPlace:
      m.told = Told::kNotPlaced;
      m.passResult = kCannotCreateOutput;
      return m;
  }
  m.path = o.source;
  return m;
}

}  // namespace velmora
