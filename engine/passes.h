// What the scan and the passes keep while they run, and how they walk a
// file: the engine's own; its callers see engine/engine.h.
#ifndef VELMORA_ENGINE_PASSES_H
#define VELMORA_ENGINE_PASSES_H

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace velmora {

// The header chunk as the scan and the passes read it.
struct HeaderChunk {
  bool macBinary = false;  // a 128-byte MacBinary header stands before it
  int64_t start = 0;       // where "MThd" stands
  uint32_t length = 0;     // of its data
  int format = -1;         // low byte of the format; -1 until read
  int division = 0;        // ticks a quarter note, or the SMPTE form
};
// Reads it from the start of `file`, which is left behind its data. False
// when the file is no SMF we handle.
bool ReadHeaderChunk(InStream& file, HeaderChunk* h);
// Four bytes: true when they are `tag`; *nothingThere when the input ended
// before the first.
bool ReadTag(InStream& in, const char* tag, bool* nothingThere);
// A four-byte big-endian number (bytes past the end read as FF).
uint32_t ReadBig32(InStream& in);
void WriteBig32(OutStream& out, uint32_t value);
// A chunk's header: its type and the length of its data.
struct ChunkHeader {
  unsigned char tag[4];
  uint32_t length;
};
// Reads one where `in` stands; false when the input ends inside it.
bool ReadChunkHeader(InStream& in, ChunkHeader* h);
// Whether a chunk of type `tag` is a foreign chunk, which the passes copy
// where it stands: four printable characters, neither "MTrk" nor a second
// header chunk's "MThd".
bool IsForeignTag(const unsigned char* tag);

constexpr int kChannels = 16;
constexpr int kControllers = 128;
constexpr int kPitchBendSlot = 128;  // deferredPos / lastValue slot of pitch bend
constexpr int kMaxHeldNotes = 127;   // held-back note-offs per channel and press
constexpr uint32_t kMaxVarLen = 0x0FFFFFFF;

// Pass 1 leaves a deletion marker, control change 79 with value 0, where a
// rule removes an event; pass 2 drops every control change 79, the
// source's own included, and carries its delta time on.
constexpr int kMarkerController = 0x4F;
constexpr bool IsDeletionMarker(unsigned status, int data1) {
  return ((status & 0xF0) == 0xB0) & (data1 == kMarkerController);
}
// Program change and channel pressure have one data byte, the other
// channel messages two.
constexpr bool HasTwoDataBytes(unsigned status) {
  return (status & 0xE0) != 0xC0;
}

struct TrackFacts;

// The engine's workings (Engine forwards to one). One instance per file:
// what carries from pass to pass within the file (resendStatus,
// nrpnMsb/nrpnLsb) still carries; `rules` are read at each scan and pass.
class Passes {
 public:
  Passes(const RuleSet& rules, TrackTable& table) : rules_(rules), table_(table) {}
  Passes(RuleSet&& rules, TrackTable& table) = delete;

  void SetReport(EngineReport* report) { report_ = report; }

  // As Engine's.
  PassResult ScanTracks(InStream& file, int workers = 1);
  PassResult FilterPass(InStream& in, OutStream& out);
  PassResult CompactPass(InStream& in, OutStream& out);
  PassResult Convert(InStream& in, OutStream& out, const ConvertOptions& options);

  const std::string& failedPath() const { return failedPath_; }
  const Savings& savings() const { return savings_; }
  void EventByEvent(bool on) { eventByEvent_ = on; }
  const std::vector<int32_t>& newLength() const { return newLength_; }
  // Where the running pass stands in its input.
  int64_t InputPosition() const { return in_.Tell(); }

  // Variable-length quantities; exposed for the scan and for tests.
  static uint32_t ReadVarLen(InStream& file, int firstByte) {
    return static_cast<unsigned>(firstByte) < 0x80 ? firstByte : ReadVarLenTail(file, firstByte);
  }
  uint32_t CopyVarLen(int firstByte) {
    return static_cast<unsigned>(firstByte) < 0x80 ? firstByte : CopyVarLenTail(firstByte);
  }
  void WriteVarLen(uint64_t value);

 private:
  static uint32_t ReadVarLenTail(InStream& file, int firstByte);
  uint32_t CopyVarLenTail(int firstByte);

  // The scan (track_scan.cpp).
  struct ScannedTempo {
    uint64_t tick;
    int track;
    std::size_t seq;  // in file order
    uint32_t usPerQuarter;
  };
  void ClearTable();
  PassResult ScanInOrder(InStream& file, int64_t chunksStart, std::vector<ScannedTempo>* tempi);
  bool ScanChunks(InStream& file, int64_t chunksStart, int workers, std::vector<ScannedTempo>* tempi);
  void TakeTrack(const TrackFacts& f, int track, std::vector<ScannedTempo>* tempi);
  void FinishTable(std::vector<ScannedTempo>* tempi);

  // Pass frame (shared by both passes).
  // Takes over the streams; `wholeFile`: and copies what stands before the
  // first track.
  PassResult OpenPass(InStream& in, OutStream& out, bool firstPass, bool wholeFile);
  bool CopyFileHeader(bool firstPass);
  bool CopyTrackHeader(int index);
  bool SkipTrackHeader(InStream& file);
  // Steps over foreign chunks to the next track chunk: copies them from in_
  // to out_ (the passes), or adds them to *found (the scan).
  bool SeekNextTrack(InStream& file, std::vector<ForeignChunk>* found = nullptr);
  void FenceTrack(InStream& file);
  void EndTrackLength();
  PassResult ClosePass();
  // One track chunk, `in` holding it alone, as the passes convert it in
  // the whole file (track_pool.cpp).
  PassResult OpenTrack(InStream& in, OutStream& out, bool firstPass, int index);
  PassResult FilterTrack(InStream& in, OutStream& out, int index);
  PassResult CompactTrack(InStream& in, OutStream& out, int index);
  PassResult CompactOpened();
  // What one file's conversion carries over from the conversion before.
  void CarryFrom(const Passes& other);
  PassResult ConvertInOrder(InStream& in, OutStream& out, const ConvertOptions& options);
  // A file of one track chunk, on two threads: pass 2 reads what pass 1
  // has written as soon as pass 1 will not change it again.
  PassResult ConvertPiped(InStream& in, OutStream& out, const ConvertOptions& options);
  // Pass 1 into a pipe: tells it how far the output is final.
  void CommitOutput();
  PassResult ConvertTracks(InStream& in, OutStream& out, const ConvertOptions& options);
  void WriteDeletionMarker(int status) {
    out_.Put(status);
    out_.Put(kMarkerController);
    out_.Put(0x00);
  }
  // Replaces the event by a marker; `why` is the rule the saving goes to.
  void ReplaceByMarker(int status, Saving why) {
    out_.Back(statusWritten_);
    resendStatus_ = 0;
    WriteDeletionMarker(status);
    eventSaving_ = why;
    markerBytes_ = 3;
  }
  // Books the bytes of one event (after its delta time) that pass 1 read and
  // wrote. A marker's bytes are booked against the marker line here and back
  // when pass 2 drops them, so the rule's line shows what the event took.
  void BookEvent(int64_t inStart, int64_t outStart) {
    savings_[eventSaving_] += (in_.Tell() - inStart) - (out_.Tell() - outStart) + markerBytes_;
    savings_[Saving::kMarker] -= markerBytes_;
  }
  // Progress, counted in events: the event-by-event loops call Progress
  // before each event; a run over the buffers takes at most
  // EventsBeforeProgress() events and counts them.
  void Progress() {
    if (progressCounter_ != progressThreshold_) {
      ++progressCounter_;
      return;
    }
    progressCounter_ = 0;
    if (progressStep_ != 0 && report_)
      report_->ReportProgress(static_cast<int>(in_.Tell() / progressStep_) + progressBase_);
  }
  int EventsBeforeProgress() const { return progressThreshold_ - progressCounter_; }
  void CountEvents(int events) { progressCounter_ += events; }
  void CopyBytes(uint64_t count);

  // Pass 1, event by event.
  void ResetFilterState();  // the rules' state and the savings, as pass 1 starts
  bool FilterEvent();  // false once the walk has ended
  void CopyFilterStatus();
  bool FilterMeta();  // true when the event ended the track
  void FilterSysEx();
  void CopySysEx();
  bool HasHeldNotes() const;
  void WriteHeldNoteOffs();
  void EndCutTrack(int64_t eventStart);
  bool CutTrack(int64_t eventStart);
  void DropStrayBytes();
  // Pass 1 on channel events (channel_rules.cpp): one event, or a run of
  // them straight from the buffers.
  void FilterChannelMessage();
  void FilterChannelEvents();
  template <bool kTimed>
  void FilterChannelRun();

  // Pass 1's rule decisions on a channel event, taken by the event-by-event
  // path and the run over the buffers alike (defined in channel_rules.h).
  enum class ChannelAct : uint8_t {
    kCopy,        // copied as it is
    kNoteOnZero,  // a note-off written as a note-on with velocity 0
    kMarker,      // a deletion marker in its place
    kHoldBack,    // a marker, over which the value returns when a note sounds
    kPressMarker,  // a marker of a pedal press, over which the event returns if the press stays
    kOwn,         // writes more than its own bytes: left to the event-by-event path
  };
  struct ChannelPlan {
    ChannelAct act;
    Saving why;    // the line its saving goes to
    int slot = 0;  // kHoldBack: its deferredPos_ slot
  };
  // What takes the place of a channel event with valid data bytes (d2 0 for
  // an event with one). But for kOwn the rules' state has moved on by it;
  // kOwn leaves the state as it was.
  ChannelPlan PlanChannelEvent(unsigned status, unsigned d1, unsigned d2);
  ChannelPlan PlanNoteOff(int c, unsigned kk, bool asNoteOn);
  ChannelPlan PlanNoteOn(int c, unsigned kk);
  ChannelPlan PlanController(int c, unsigned nn, unsigned vv);
  ChannelPlan PlanPedal(int c, unsigned vv);
  ChannelPlan PlanValue(int c, int slot, bool repeat);
  // The questions the rules ask, each answered in one place.
  bool ResendsStatus() const;
  static unsigned FilterWritesStatus(unsigned withStatus, bool resend, unsigned status);
  bool PedalDown(int c) const;
  bool Silent(int c) const;
  bool PedalHolds(int c) const;
  bool PedalMustStay(int c) const;
  bool PedalLetsGo(int c) const;
  bool StrikesHeldKey(int c, unsigned kk) const;
  bool FinePartInUse(int c, unsigned nn) const;
  bool RepeatsValue(int c, unsigned nn, unsigned vv) const;
  bool RepeatsBend(int c, unsigned ll, unsigned mm) const;
  bool RepeatsDataEntry(int c, unsigned nn, unsigned vv) const;
  bool HoldsBack(int c) const;
  bool ReleaseOver(int c) const;
  void SoundEnds(int c);
  bool RestoresHeldBack(int c) const;
  bool HoldsBackOverReset(int c) const;
  // What an event does to the rules' state, each in one place.
  void NoteStarts(int c, unsigned kk);
  void NoteEnds(int c, unsigned kk);
  void HoldNoteOff(int c, unsigned kk);
  void HoldBackAt(int c, int slot, int64_t outPos, bool bare);
  void PressPedal(int c);
  void LiftPedal(int c);
  void NewParameterNumber(int c, unsigned nn, unsigned vv);
  void ResetAllControllers(int c);
  void ResetChannel(int c);
  void ResetChannels();
  // The track's time and the system resets of the file (TrackTable::
  // systemResets) it reaches: each acts on the rules' state of every
  // channel before the first event at or after its tick.
  void StartTrackClock();
  void StartHeardDecisions();
  void TakeHeardDecision(int64_t pos);
  bool ReachesSystemReset(uint32_t delta);
  void ApplySystemResets(int64_t eventStart, uint32_t delta);
  bool IsOwnSystemReset(int64_t end) const;
  void ApplyOwnSystemReset();
  void WriteResetNoteOffs(uint64_t delta);

  // Pass 1 event by event: carrying out a plan, and the events of kOwn.
  void CarryOut(ChannelPlan plan, int c, int d1, int d2);
  void FilterOwnEvent(int c, int d1, int d2);
  void RecordPressMarker(int c, int64_t outPos, int status, int d1, int d2, bool bare);
  void KeepPress(int c);
  void LetPedalGo(int c, int vv);
  void FilterResetAll(int c, int vv);
  void ReleaseHeldNotes(int c);
  void FilterController79(int c, int vv);
  void SourceController79();
  void HoldBack(int c, int slot);
  void RestoreHeldBack(int c);
  void Rewrite(std::initializer_list<int> bytes) {
    out_.Back(statusWritten_);
    resendStatus_ = 0;
    for (int b : bytes) out_.Put(b);
  }
  void CopyData(std::initializer_list<int> bytes) {
    for (int b : bytes) out_.Put(b);
  }

  // Pass 2, event by event: one event, where it stands in both files.
  struct CompactedEvent {
    int64_t inStart;       // its delta time in the input
    int64_t outStart;      // where its delta time began in the output
    int64_t eventStart;    // where its own delta time went (behind filler events)
    int64_t inAfterDelta;  // input and output positions behind the delta time
    int64_t outAfterDelta;
    uint64_t delta;  // its delta time, the dropped events' before it added
    int running;     // the status a running status stands for
    int status;
  };
  bool CompactEvent();  // false once the walk has ended
  void CompactDelta(int firstByte, CompactedEvent* e);
  void CompactStatus(CompactedEvent* e);
  bool CompactMeta();                   // true for the end of the track
  bool CompactChannelData(int status);  // true when the event is dropped
  uint32_t CopyLength(int firstByte);
  bool WriteMergedDelta(uint64_t* delta, int64_t* eventStart);
  void BookKept(const CompactedEvent& e);
  void DropEvent(const CompactedEvent& e);
  bool NextCompactedTrack();
  void EndCompactedCutTrack();
  void ReportTrack();
  // Pass 2 on a run of channel events straight from the buffers.
  void CompactChannelEvents();

  const RuleSet& rules_;
  TrackTable& table_;
  EngineReport* report_ = nullptr;
  // The streams of the running pass, moved in from the caller's: as members
  // of the engine the compiler knows that no store of the pass's state
  // touches them, and keeps their positions in registers.
  InStream in_;
  OutStream out_;
  bool eventByEvent_ = false;  // tests: no runs over the buffers
  PipeStore* pipe_ = nullptr;  // pass 1's output, read by pass 2 as it is written
  int64_t pipedWindow_ = -1;   // the output window's start at the last CommitOutput

  // Shared by the passes.
  int trackIndex_ = 0;                 // track being converted
  int32_t progressStep_ = 0;           // input size / 50; 0: no reports
  int progressCounter_ = 0;            // events since the last report
  int progressThreshold_ = 0;          // of the running pass: a report when the count stands here
  int progressBase_ = 0;               // of the running pass: added to each position
  std::string failedPath_;             // the file a failing pass names
  std::vector<int64_t> outLengthPos_;  // output position of each length field
  std::vector<int32_t> newLength_;     // -1, 0 once opened, then the new length
  int64_t trackEventsStart_ = 0;       // input position of the current track's first event
  int64_t declaredEnd_ = 0;            // input position where the current chunk says it ends
  bool fenceTracks_ = false;           // pass 1: a track may end at its chunk's end
  int64_t trackCountPos_ = -1;         // output position of the header's track count
  RuleSet trackRules_;                 // rules of trackIndex_, read at each track start
  // trackRules_ as they act on each channel: a channel that several tracks
  // share keeps p, delmulti and innoteoff off, because their state follows
  // the file's order and only within one track is that the music's order.
  RuleSet channelRules_[kChannels];
  void SetChannelRules();

  // Pass 1 status bookkeeping.
  int16_t statusWritten_ = 0;  // 1: this event's status byte is in the output
  bool statusRead_ = false;    // this event's status byte is in the input
  int16_t resendStatus_ = -1;  // 0: the next event must carry its status byte
  int lastStatus_ = 0xFF;      // running status of the input
  int status_ = 0;             // status of the event being processed
  int data1_ = 0;
  bool afterChannelEvent_ = false;  // the previous event was a channel event
  bool trackOpen_ = false;          // a track header was copied, its end not yet

  // Savings bookkeeping of the event being processed by pass 1.
  Savings savings_;
  Saving eventSaving_ = Saving::kRunningStatus;  // the rule that acted on it
  int markerBytes_ = 0;                          // its bytes in the output that pass 2 drops
  int64_t bookedAtOpen_ = 0;                     // savings_.Total() when the pass opened

  // Pass 1 per-channel state.
  uint8_t lastValue_[kChannels][kControllers + 2];
  int64_t deferredPos_[kChannels][kControllers + 1];
  uint64_t deferredSet_[kChannels][3];    // bit per deferredPos_ slot that is not -1
  uint64_t deferredBare_[kChannels][3];   // bit per slot whose event came without its status byte
  int32_t noteBalance_[kChannels];        // sounding keys minus one; never below -1
  int32_t soundingKeys_[kChannels][128];  // note-ons not yet ended, per key
  int8_t heldCount_[kChannels];
  // p: a press in which a held key is struck again, or whose held note-offs
  // fill the table, stays as it is: its pedal events and note-offs are in
  // the output, the markers written for them before taken back.
  bool pressKept_[kChannels];
  struct PressMarker {
    int64_t pos;  // in the output
    uint8_t status, d1, d2;  // the event it stands for
    bool bare;               // the event came without its status byte (running status)
  };
  std::vector<PressMarker> pressMarkers_[kChannels];  // of the press going on
  uint8_t heldNotes_[kChannels][kMaxHeldNotes + 1];
  uint64_t heldKeys_[kChannels][2];  // a bit for every key in heldNotes_, maybe more
  uint8_t nrpnMsb_[kChannels] = {};  // 0 at program start; FF after a reset
  uint8_t nrpnLsb_[kChannels] = {};
  uint16_t nrpnSet_ = 0;  // a bit for each channel whose parameter number a track set
  uint64_t trackTick_ = 0;           // of the event being processed, from the track's start
  bool timed_ = false;               // the track counts its time throughout (innoteoff)
  uint64_t lastSoundTick_[kChannels];  // innoteoff: where a note last ended or the pedal went up; ~0: never
  // The system resets of the other tracks as this track meets them: the
  // tick of this track's first event it acts before, and its own tick.
  struct ResetAhead {
    uint64_t from, tick;
    bool fromHigherTrack;
  };
  std::vector<ResetAhead> resetsAhead_;
  std::size_t nextReset_ = 0;   // the first of resetsAhead_ not yet applied
  uint64_t nextResetTick_ = 0;  // its `from`, or the most a tick can be
  // The heard decisions of this track (TrackTable::heard) not yet reached:
  // the next stands nextHeardPos_ bytes into the track's events (the most
  // an int64_t holds: none). heardSlot_, while the event it names is
  // processed: channel << 8 | its slot for a repeat, | 64 for a sustain
  // event that goes, kHeldSlot | channel << 8 for a note-off held until
  // heardRelease_; -1 otherwise.
  // kSilentSlot | channel << 8 | its slot: a value no note hears.
  static constexpr int kHeldSlot = 1 << 12;
  static constexpr int kSilentSlot = 2 << 12;
  const std::vector<HeardDecision>* heardDecisions_ = nullptr;
  std::size_t nextHeard_ = 0;
  int64_t nextHeardPos_ = INT64_MAX;
  int heardSlot_ = -1;
  uint64_t heardRelease_ = 0;
  // The note-offs held for a release in time order, the earliest first.
  struct HeardHold {
    uint64_t release;
    uint8_t channel, key;
  };
  std::vector<HeardHold> heardHolds_;
  uint64_t nextReleaseTick_ = ~uint64_t{0};  // of the first, or the most a tick can be
  bool PressConverted(int press) const;
  bool HeardHoldsNext() const {
    return nextHeard_ < heardDecisions_->size() && (*heardDecisions_)[nextHeard_].what == Heard::kHeld;
  }
  void HoldUntilRelease(int c, unsigned kk);
  void WriteHeardReleases(int64_t eventStart, uint32_t delta);
  // Where the next heard decision stands in the input buffer, for a run
  // that starts at `p` (the cursor); nullptr: not in the buffer.
  const unsigned char* HeardStop(const unsigned char* p) const {
    const int64_t ahead = nextHeardPos_ - (in_.Tell() - trackEventsStart_);
    return ahead >= 0 && ahead < in_.Limit() - p ? p + ahead : nullptr;
  }

  // Pass 2 state.
  int previousStatus_ = 0xFF;  // status of the last event kept
  uint64_t pendingDelta_ = 0;  // delta times of the events dropped since then
};

}  // namespace velmora

#endif
