// The tracks of the file scanned last, with the rules pass 1 applies to each.
#ifndef VELMORA_ENGINE_TRACK_TABLE_H
#define VELMORA_ENGINE_TRACK_TABLE_H

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// A flag is on at 0 and off at any other value (the program writes -1).
struct TrackOptions {
  int16_t delcp = 0;       // delete channel pressure
  int16_t delkp = 0;       // delete polyphonic key pressure
  int16_t p = 0;           // sustain pedal into delayed note-offs
  int16_t delmulti = 0;    // delete repeats of the same value
  int16_t innoteoff = 0;   // hold back controllers while no note sounds
  int16_t delnoteoff = 0;  // note-off written as note-on with velocity 0
};

constexpr std::size_t kTrackNameMax = 126;  // bytes of a name kept per track

// Per-track arrays grow with the file, so every track chunk of any file has
// an entry; entries past the scanned tracks read as all rules on.
struct TrackTable {
  int trackCount = 0;      // tracks whose end-of-track event the scan reached
  int firstTrack = 0;      // low byte of the header's format: first listed track
  std::vector<std::string> trackName;     // raw bytes of the last name event
  std::vector<int32_t> lengthBefore;      // measured chunk data length
  std::vector<TrackOptions> options;      // rules of each track
  std::vector<int64_t> lengthFieldPos;    // scan only: where each length field is
  // A bit for each channel whose channel messages stand in more than one
  // track chunk; pass 1 leaves p, delmulti and innoteoff off on those.
  uint16_t sharedChannels = 0;

  TrackOptions OptionsOf(int track) const {
    if (track >= 0 && static_cast<std::size_t>(track) < options.size()) return options[track];
    return TrackOptions{};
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
