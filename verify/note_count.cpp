#include "verify/note_count.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "verify/smf_reader.h"

namespace velmora {

namespace {

using Notes = std::array<uint32_t, 16>;  // note-ons with a velocity, per channel

// Counts the notes of each track.
class Counter : public SmfSink {
 public:
  std::vector<Notes> tracks;

  void Event(const SmfEvent& e, std::string_view) override {
    if ((e.status & 0xF0) == 0x90 && e.d1 < 0x80 && e.d2 > 0 && e.d2 < 0x80) ++track_[e.status & 0x0F];
  }
  void TrackEnd(bool, uint64_t) override {
    tracks.push_back(track_);
    track_ = Notes{};
  }

 private:
  Notes track_{};
};

}  // namespace

std::string NotesLost(const std::string& source, const std::string& result) {
  Counter before, after;
  SmfHeader header;
  std::string fault, error;
  if (!WalkSmf(source, false, &before, &header, &fault, &error)) return std::string();  // nothing there to lose
  if (!WalkSmf(result, false, &after, &header, &fault, &error)) return "the result cannot be read";
  if (!fault.empty()) return "the result is not a well-formed MIDI file: " + fault;
  std::string lost;
  int shown = 0, more = 0;
  for (std::size_t t = 0; t < before.tracks.size() || t < after.tracks.size(); ++t) {
    static const Notes kNone{};
    const Notes& a = t < before.tracks.size() ? before.tracks[t] : kNone;
    const Notes& b = t < after.tracks.size() ? after.tracks[t] : kNone;
    for (int c = 0; c < 16; ++c) {
      if (a[c] == b[c]) continue;
      if (shown == 5) {
        ++more;
        continue;
      }
      char line[96];
      std::snprintf(line, sizeof line, "%strack %zu, channel %d: %u notes in the source, %u in the result",
                    shown ? "; " : "", t, c + 1, a[c], b[c]);
      lost += line;
      ++shown;
    }
  }
  if (more) lost += "; and " + std::to_string(more) + " more";
  return lost;
}

}  // namespace velmora
