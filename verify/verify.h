// The verification of a conversion: the source and the converted file are
// both read by a reader of their own and turned into what a player hears,
// in time order across all tracks, channel by channel: every note with its
// span and the controller state it starts with, every change made while a
// channel sounds, the tempo map, and the events that are not sound (system
// exclusive, meta events, track ends). Any difference fails the check unless
// a rule that was on promises exactly that change.
#ifndef VELMORA_VERIFY_VERIFY_H
#define VELMORA_VERIFY_VERIFY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/rules.h"

namespace velmora {

// The rules the conversion ran with, as the converter's track table has
// them: those of the whole file, and each track chunk's own (a chunk past
// `tracks` had `otherTracks`).
struct VerifyRules {
  RuleSet file;
  std::vector<RuleSet> tracks;
  RuleSet otherTracks;
  RuleSet OfTrack(std::size_t track) const { return track < tracks.size() ? tracks[track] : otherTracks; }
};

struct VerifyCounts {
  long notes = 0;          // notes of the source
  long notesLost = 0;      // in the source only
  long notesAdded = 0;     // in the result only
  long notesMoved = 0;     // lost on a key where one was added: counted once, as moved
  long spans = 0;          // notes that sound until another time
  long stateAtNoteOn = 0;  // notes that start with another controller state
  long changes = 0;        // changes made while a channel sounds, missing, added or with another value
  long tempo = 0;          // tempo map changes, and a header with another format or division
  long other = 0;          // exclusive and meta events, sustain events, tracks and their ends

  // What the rules changed that is allowed, as seen in the files.
  long controllersGone = 0;  // controller and pitch bend events fewer (delmulti, innoteoff, controller 79)
  long channelPressureGone = 0;  // delcp
  long keyPressureGone = 0;      // delkp
  long sustainGone = 0;          // p
  long sustainAdded = 0;         // p: the pedal pressed again where a track ends while it holds notes
  long timeCarriers = 0;         // empty text events that carry a delta time too long for one quantity
  long textsGone = 0;            // deltext
  long sysexRewritten = 0;       // useuex
  long noteOffsAsNoteOn = 0;     // note-on velocity 0 more (delnoteoff, p)

  long Differences() const {
    return notesLost + notesAdded + notesMoved + spans + stateAtNoteOn + changes + tempo + other;
  }
};

// The counts as reports show them: the JSON name, the count, and the text
// of the report; differences first (the notes among them), then what the
// rules were allowed to change (`allowed`).
struct VerifyCountField {
  const char* name;
  long VerifyCounts::*count;
  const char* text;
  bool allowed;
};
extern const VerifyCountField kVerifyCountFields[];
extern const std::size_t kVerifyCountFieldCount;

// What a difference is; the fields of VerifyDifference each kind fills.
enum class VerifyDifferenceKind : uint8_t {
  kNoteLost,         // a note-on of the source (velocity) is missing from the result
  kNoteAdded,        // a note-on of the result (velocity) is not in the source
  kNoteMoved,        // a note-on of the source (velocity) comes at resultTick with otherVelocity
  kSpan,             // a note sounds until resultTick instead of sourceTick
  kStateAtNoteOn,    // a note-on hears param = resultValue instead of sourceValue, and `more` others differ
  kChangeMissing,    // a change of param to sourceValue (while the channel sounds, but for tempo) is missing
  kChangeAdded,      // the result changes param to resultValue, the source does not
  kChangeValue,      // param changes to resultValue instead of sourceValue
  kEventMissing,     // an event (`event`) of the source is missing from the result
  kEventAdded,       // an event (`event`) of the result is not in the source
  kHeaderFormat,     // the header's format is resultValue instead of sourceValue
  kHeaderDivision,   // the header's division is resultValue instead of sourceValue
  kTrackMissing,     // track `track` is missing from the result
  kTrackAdded,       // track `track` is not in the source
  kTrackWithoutEnd,  // track `track` of the result has no end-of-track event
  kTrackEnd,         // track `track` ends at resultTick instead of sourceTick
};

// What a state or a change is of.
struct VerifyParam {
  enum Kind : uint8_t { kController, kPitchBend, kProgram, kChannelPressure, kKeyPressure, kRpn, kNrpn, kTempo };
  Kind kind = kController;
  int number = 0;  // the controller, the key, or the parameter number (msb * 128 + lsb)
};

// One difference: where it is heard, what it is (kind and its fields, for
// a front end to word), and in English as --verify shows it.
struct VerifyDifference {
  uint64_t tick;
  int channel;  // 1-16, or 0 where it has none
  int key;      // 0-127, or -1 where it has none
  std::string text;
  VerifyDifferenceKind kind = VerifyDifferenceKind::kNoteLost;
  int velocity = -1, otherVelocity = -1;
  uint64_t sourceTick = 0, resultTick = 0;
  VerifyParam param;
  // -1: unset; of an RPN or NRPN, msb * 256 + lsb, 0xFF for a part never set.
  int sourceValue = -1, resultValue = -1;
  long more = 0;
  int track = -1;
  std::string event;  // the event's bytes: status, then data bytes, or the meta type and its data
};

struct VerifyResult {
  std::string source;
  std::string result;
  std::string error;  // empty when both files were read
  VerifyCounts counts;
  std::vector<VerifyDifference> differences;  // the first ones, in time order
  bool Failed() const { return !error.empty() || counts.Differences() > 0; }
};

struct SmfLayout;

// The full comparison of a source with its conversion: both files are
// walked at once, tick by tick, each track through a cursor of its own;
// what it holds grows with the tracks, the notes sounding at once and the
// differences shown, not with the length of the files. The job calls it
// before placing a result: the music is the same when !Failed(). A layout
// given is what a walk of that file found already (the note check's).
VerifyResult VerifyConversion(const std::string& source, const std::string& result, const VerifyRules& rules,
                              const SmfLayout* sourceLayout = nullptr, const SmfLayout* resultLayout = nullptr);

// One difference as a line: "tick 1200, channel 1, key 60: ...".
std::string VerifyDifferenceLine(const VerifyDifference& difference);

// The text block of one file.
std::string VerifyText(const VerifyResult& verify);

}  // namespace velmora

#endif
