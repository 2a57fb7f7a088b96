// Stands for the job's checks of a converted file in the fault tests (the
// note count and the full comparison): they find what the test says.
#include "tests/faults/faulty_platform.h"
#include "verify/note_count.h"
#include "verify/verify.h"

namespace velmora {

NotesFound NotesLost(const std::string&, const std::string&) { return faulty::Injected().notesLost; }

VerifyResult VerifyConversion(const std::string& source, const std::string& result, const VerifyRules&,
                              const SmfLayout*, const SmfLayout*) {
  VerifyResult verify;
  verify.source = source;
  verify.result = result;
  if (!faulty::Injected().musicChanged.empty()) {
    verify.counts.stateAtNoteOn = 1;
    // What the text says, as data for a front end to word.
    VerifyDifference d{10, 1, 60, faulty::Injected().musicChanged};
    d.kind = VerifyDifferenceKind::kStateAtNoteOn;
    d.param = {VerifyParam::kController, 11};
    d.sourceValue = 13;
    d.resultValue = 127;
    verify.differences.push_back(d);
  }
  return verify;
}

std::string VerifyDifferenceLine(const VerifyDifference& difference) { return difference.text; }

NoteCheck::NoteCheck(const std::string& source, int workers, bool alongside)
    : source_(source), workers_(workers), alongside_(alongside) {}
NoteCheck::~NoteCheck() = default;
NotesFound NoteCheck::NotesLost(const std::string&) { return faulty::Injected().notesLost; }

}  // namespace velmora
