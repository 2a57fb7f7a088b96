// The tracks of the file scanned last, with the rules pass 1 applies to each.
#ifndef VELMORA_ENGINE_TRACK_TABLE_H
#define VELMORA_ENGINE_TRACK_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/heard_facts.h"
#include "engine/rules.h"

namespace velmora {

constexpr std::size_t kTrackNameMax = 126;  // bytes of a name kept per track

// From `tick` on (in any track), `usPerQuarter` microseconds a quarter
// note; `usAt` is the time of `tick` from the start.
struct TempoChange {
  uint64_t tick;
  uint32_t usPerQuarter;
  double usAt;
};

// A system exclusive message that resets the whole synthesizer.
struct SystemReset {
  uint64_t tick;  // from its track's start
  int track;      // index of its track chunk
  int64_t end;    // position right behind the event, from the start of its track's events
};

// A chunk of another type than MTrk (four printable characters, a length
// that fits in the file) before, between or after the track chunks: the
// passes copy it as it stands.
struct ForeignChunk {
  int64_t start;    // where its header stands
  int64_t size;     // its header and data
  int beforeTrack;  // index of the track chunk it stands before
};

// Per-track arrays grow with the file, so every track chunk of any file has
// an entry; entries past the scanned tracks read as all track rules on.
// Every track chunk, listed or not, starts with the Settings' rules.
struct TrackTable {
  int trackCount = 0;      // tracks whose end-of-track event the scan reached
  int firstTrack = 0;      // low byte of the header's format: first listed track
  std::vector<std::string> trackName;     // raw bytes of the last name event
  std::vector<int32_t> lengthBefore;      // measured chunk data length
  std::vector<RuleSet> options;           // track rules of each track
  std::vector<int64_t> lengthFieldPos;    // where each length field is
  // The track chunks stand back to back from the header to the end of the
  // file, with nothing but foreign chunks between, each ended by its
  // end-of-track event right at the end its length declares: each chunk is
  // then a unit of work of its own.
  bool chunksTrusted = false;
  // A bit for each channel whose channel messages stand in more than one
  // track chunk; pass 1 leaves p, delmulti and innoteoff off on those.
  uint16_t sharedChannels = 0;
  // Per track: a bit for each channel its channel messages use.
  std::vector<uint16_t> trackChannels;
  // On the shared channels: the decisions taken in time order across the
  // tracks (GatherHeardFacts). Read only while the tracks convert.
  HeardFacts heard;
  uint16_t ChannelsOf(int track) const {
    return track >= 0 && static_cast<std::size_t>(track) < trackChannels.size() ? trackChannels[track] : 0xFFFF;
  }
  // The system resets (GM and GM2 System On, the GS reset, XG System On)
  // of every track, in file order: a reset acts on every channel at its
  // time, whichever track holds it. Read only while the tracks convert.
  std::vector<SystemReset> systemResets;
  // The foreign chunks, in file order.
  std::vector<ForeignChunk> foreignChunks;
  // The tempo map of all tracks, in time order, and the header's division.
  std::vector<TempoChange> tempoMap;
  int division = 0;
  // Microseconds from the start to `tick`, through the tempo map.
  double TimeOf(uint64_t tick) const;

  RuleSet OptionsOf(int track) const {
    if (track >= 0 && static_cast<std::size_t>(track) < options.size()) return options[track];
    return RuleSet::AllTrackRules();
  }
  // The rules track chunk `track` is converted with: its own entry; the
  // file's `rules` for a track the scan did not finish (the input ends
  // inside it).
  RuleSet RulesOf(int track, RuleSet rules) const {
    if (track < 0 || static_cast<std::size_t>(track) >= options.size()) return rules.TrackRules();
    return options[track];
  }
  int32_t LengthBeforeOf(int track) const {
    if (track >= 0 && static_cast<std::size_t>(track) < lengthBefore.size()) return lengthBefore[track];
    return 0;
  }
  const std::string& NameOf(int track) const {
    static const std::string empty;
    if (track >= 0 && static_cast<std::size_t>(track) < trackName.size()) return trackName[track];
    return empty;
  }
};

}  // namespace velmora

#endif
