// --verify: the source and the converted file compared in musical terms, in
// absolute time, track by track, with every difference put down to the rule
// that explains it. This is a diff with attribution, not a second converter:
// it asks only whether an enabled rule could have removed an event there.
#ifndef VELMORA_CLI_VERIFY_H
#define VELMORA_CLI_VERIFY_H

#include <string>
#include <vector>

namespace velmora {

// The rules the conversion ran with (true = on). Tracks below the first
// listed one (format 1: track 0; format 2: tracks 0 and 1) are converted with
// all six channel rules on whatever these say; the check knows that.
struct VerifyRules {
  bool delcp = false, delkp = false, p = false, delmulti = false, innoteoff = false, delnoteoff = false;
  bool deltext = false, useuex = false;
};

// What was dropped, and the rule that explains it.
enum DropKind { kDropController, kDropPitchBend, kDropChannelPressure, kDropKeyPressure, kDropMeta, kDropStray,
                kDropKinds };
enum DropReason { kByDelmulti, kByInnoteoff, kBySustain, kByMarker, kByDelcp, kByDelkp, kByDeltext, kByInvalid,
                  kDropReasons };

const char* DropKindName(int kind);      // "controllers", "pitchBend", ...
const char* DropReasonName(int reason);  // "delmulti", "innoteoff", "p", "cc79", ...
// The reasons that can explain a drop of `kind`, in report order.
const std::vector<int>& ReasonsFor(int kind);

struct VerifyCounts {
  long notes = 0;            // notes (note-on with its end) in the source
  long notesLost = 0;        // gone from the result
  long notesMoved = 0;       // start time changed (counted once, not also as lost)
  long notesAdded = 0;       // in the result only
  long endsMoved = 0;        // end moved later by the sustain rule p
  // End moved earlier under p: a spare note-off held while the pedal was down
  // is let go at the release and ends a note of that key struck since.
  long endsShortened = 0;
  long offsAsNoteOn = 0;     // note-off written as note-on velocity 0 (delnoteoff, p)
  long dropped[kDropKinds][kDropReasons] = {};
  long sysexRewritten = 0;   // GS/XG master volume written as Universal (useuex)
  long unexplained = 0;      // differences no enabled rule explains
  std::vector<std::string> details;  // the first unexplained differences, as text

  void Add(const VerifyCounts& other);
  bool Failed() const { return notesLost + notesMoved + notesAdded + unexplained > 0; }
};

struct TrackVerify {
  int index;
  bool allRules;  // converted with all six channel rules on
  VerifyCounts counts;
};

struct VerifyResult {
  std::string source;
  std::string result;
  std::string error;  // empty when both files were read
  std::vector<TrackVerify> tracks;
  VerifyCounts total;  // all tracks, plus differences of the header
  bool Failed() const { return !error.empty() || total.Failed(); }
};

VerifyResult VerifyConversion(const std::string& source, const std::string& result, const VerifyRules& rules);

// The text block of one file.
std::string VerifyText(const VerifyResult& verify);

}  // namespace velmora

#endif
