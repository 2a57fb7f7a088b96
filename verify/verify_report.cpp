// The report of a verification: a difference as a line, the counts as the
// reports name them, and the text block of one file.
#include "verify/verify.h"

#include <string>

namespace velmora {

std::string VerifyDifferenceLine(const VerifyDifference& d) {
  std::string out = "tick " + std::to_string(d.tick);
  // Channel 0 and key -1 mean "none" and drop out of the line. Key 0 is a real key, so the key is
  // tested with >= 0 and not for being nonzero.
  if (d.channel) out += ", channel " + std::to_string(d.channel);
  if (d.key >= 0) out += ", key " + std::to_string(d.key);
  return out + ": " + d.text;
}

// VerifyText prints the nonzero counts in the order of these rows, so a count without a row never
// shows in its text. A row does not make a count fail the check: that takes a term in
// Differences().
const VerifyCountField kVerifyCountFields[] = {
    {"notes", &VerifyCounts::notes, "notes", false},
    {"notesLost", &VerifyCounts::notesLost, "lost", false},
    {"notesAdded", &VerifyCounts::notesAdded, "added", false},
    {"notesMoved", &VerifyCounts::notesMoved, "moved", false},
    {"spans", &VerifyCounts::spans, "sounding for another span", false},
    {"stateAtNoteOn", &VerifyCounts::stateAtNoteOn, "starting with another controller state", false},
    {"changesWhileSounding", &VerifyCounts::changes, "changes while sounding differ", false},
    {"tempo", &VerifyCounts::tempo, "tempo map or header differences", false},
    {"other", &VerifyCounts::other, "other events differ", false},
    {"controllersGone", &VerifyCounts::controllersGone, "controller events fewer", true},
    {"channelPressureGone", &VerifyCounts::channelPressureGone, "channel pressure gone", true},
    {"keyPressureGone", &VerifyCounts::keyPressureGone, "key pressure gone", true},
    {"sustainGone", &VerifyCounts::sustainGone, "sustain events gone", true},
    {"sustainAdded", &VerifyCounts::sustainAdded, "pedals pressed again at a track's end", true},
    {"timeCarriers", &VerifyCounts::timeCarriers, "empty texts carrying long delta times", true},
    {"textsGone", &VerifyCounts::textsGone, "texts gone", true},
    {"sysexRewritten", &VerifyCounts::sysexRewritten, "master volume as Universal SysEx", true},
    {"noteOffsAsNoteOn", &VerifyCounts::noteOffsAsNoteOn, "note-offs as note-on velocity 0", true},
};
const std::size_t kVerifyCountFieldCount = sizeof kVerifyCountFields / sizeof kVerifyCountFields[0];

std::string VerifyText(const VerifyResult& v) {
  std::string out = "verify " + v.source + " -> " + v.result + ": ";
  // With an error set, not both files were read, so the counts and differences are left out.
  if (!v.error.empty()) return out + "FAILED (" + v.error + ")\n";
  out += v.Failed() ? "FAILED\n" : "ok\n";
  std::string line = "  " + std::to_string(v.counts.notes) + " notes", allowed;
  for (std::size_t i = 0; i < kVerifyCountFieldCount; ++i) {
    const VerifyCountField& f = kVerifyCountFields[i];
    long n = v.counts.*f.count;
    // Every item brings its own leading ", ": `line` already opens with the notes, which are
    // therefore skipped here, and becomes "  5 notes, 2 lost".
    if (n && f.count != &VerifyCounts::notes) (f.allowed ? allowed : line) += ", " + std::to_string(n) + " " + f.text;
  }
  out += line + "\n";
  // The list holds just the first differences, so the counts above can add up to more than the
  // lines here.
  for (const VerifyDifference& d : v.differences) out += "    ! " + VerifyDifferenceLine(d) + "\n";
  // `allowed` starts with a separator, which substr(2) cuts: ", 3 texts gone" becomes "3 texts
  // gone". On an empty string substr(2) would throw, hence the test.
  if (!allowed.empty()) out += "  allowed: " + allowed.substr(2) + "\n";
  return out;
}

}  // namespace velmora
