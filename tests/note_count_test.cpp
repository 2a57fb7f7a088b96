// The count of notes the job makes before it places a result: lost or added
// notes and results no reader takes are named; damaged sources are read the
// way the converter reads them.
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "verify/note_count.h"

namespace velmora::test {
namespace {

const char* const kNotes = "00 90 3C 40 10 80 3C 40 00 91 3E 40 10 3E 00 00 FF 2F 00";

std::string Lost(const Bytes& source, const Bytes& result) {
  ScratchDir dir;
  WriteFile(dir.File("source.mid"), source);
  WriteFile(dir.File("result.mid"), result);
  return NotesLost(dir.File("source.mid"), dir.File("result.mid"));
}

Bytes WithTrackCount(Bytes file, int count) {
  file[11] = static_cast<unsigned char>(count);
  return file;
}

TEST(NotesLost, NamesTheTrackAndChannelOfEveryDifference) {
  const Bytes source = Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", kNotes});
  const struct {
    const char* name;
    Bytes result;
    std::string lost;
  } cases[] = {
      {"the same notes", Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 90 3C 40 10 3C 00 00 91 3E 40 10 3E 00 00 FF 2F 00"}),
       ""},
      {"a note lost", Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 91 3E 40 10 3E 00 00 FF 2F 00"}),
       "track 1, channel 1: 1 notes in the source, 0 in the result"},
      {"a note added in another track", Smf(1, {"00 90 3C 40 00 FF 2F 00", kNotes}),
       "track 0, channel 1: 0 notes in the source, 1 in the result"},
      {"a track gone", Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00"}),
       "track 1, channel 1: 1 notes in the source, 0 in the result; track 1, channel 2: 1 notes in the source, 0 in "
       "the result"},
      {"a header that counts more tracks than there are", WithTrackCount(Smf(1, {"00 FF 2F 00", kNotes}), 3),
       "the result is not a well-formed MIDI file: a header that counts another number of tracks"},
      {"a track without its end", Smf(1, {"00 FF 2F 00", "00 90 3C 40 10 80 3C 40 00 91 3E 40 10 3E 00"}),
       "the result is not a well-formed MIDI file: a track that does not end with its end-of-track event"},
      {"a track that reads on into the next chunk", Smf(1, {"00 FF 01 20", kNotes}),
       "the result is not a well-formed MIDI file: a track that does not end with its end-of-track event"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lost(source, c.result), c.lost);
  }
}

TEST(NotesLost, ReadsADamagedSourceAsTheConverterDoes) {
  const Bytes converted = Smf(0, {"00 90 3C 40 10 3C 00 00 FF 2F 00", kNotes});
  const struct {
    const char* name;
    Bytes source;
  } cases[] = {
      {"a track without its end-of-track, a track behind it", Smf(0, {"00 90 3C 40 10 80 3C 40", kNotes})},
      {"data bytes before the first status", Smf(0, {"00 3C 40 00 90 3C 40 10 80 3C 40 00 FF 2F 00", kNotes})},
      {"a header that counts too few tracks", WithTrackCount(Smf(0, {"00 90 3C 40 10 80 3C 40 00 FF 2F 00", kNotes}), 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lost(c.source, converted), "");
  }
}

}  // namespace
}  // namespace velmora::test
