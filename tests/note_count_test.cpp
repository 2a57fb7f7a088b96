// The count of notes the job makes before it places a result: lost or added
// notes and results no reader takes are named; damaged sources are read the
// way the converter reads them.
#include <gtest/gtest.h>

#include "tests/test_support.h"
#include "verify/note_count.h"

namespace velmora::test {
namespace {

const char* const kNotes = "00 90 3C 40 10 80 3C 40 00 91 3E 40 10 3E 00 00 FF 2F 00";

// What the check found, as "track/channel: source -> result" for each
// change, or the reader's fault; each file's chunks counted on `workers`,
// the source on a thread of its own or not (`alongside`).
std::string Lost(const Bytes& source, const Bytes& result, int workers = 1, bool alongside = true) {
  ScratchDir dir;
  WriteFile(dir.File("source.mid"), source);
  WriteFile(dir.File("result.mid"), result);
  const NotesFound found =
      NoteCheck(dir.File("source.mid"), workers, alongside).NotesLost(dir.File("result.mid"));
  switch (found.kind) {
    case NotesFound::Kind::kSame: return "";
    case NotesFound::Kind::kUnreadable: return "unreadable";
    case NotesFound::Kind::kMalformed: return "malformed: " + found.fault;
    case NotesFound::Kind::kChanged: break;
  }
  std::string text;
  for (const NotesFound::Change& c : found.changes) {
    text += (text.empty() ? "" : "; ") + std::to_string(c.track) + "/" + std::to_string(c.channel) + ": " +
            std::to_string(c.source) + " -> " + std::to_string(c.result);
  }
  return text;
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
       "1/1: 1 -> 0"},
      {"a note added in another track", Smf(1, {"00 90 3C 40 00 FF 2F 00", kNotes}),
       "0/1: 0 -> 1"},
      {"a track gone", Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00"}),
       "1/1: 1 -> 0; 1/2: 1 -> 0"},
      {"a header that counts more tracks than there are", WithTrackCount(Smf(1, {"00 FF 2F 00", kNotes}), 3),
       "malformed: a header that counts another number of tracks"},
      {"a track without its end", Smf(1, {"00 FF 2F 00", "00 90 3C 40 10 80 3C 40 00 91 3E 40 10 3E 00"}),
       "malformed: a track that does not end with its end-of-track event"},
      {"a track that reads on into the next chunk", Smf(1, {"00 FF 01 20", kNotes}),
       "malformed: a track that does not end with its end-of-track event"},
  };
  for (int workers : {1, 3}) {
    for (bool alongside : {true, false}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(workers) + (alongside ? "" : ", the source after"));
        EXPECT_EQ(Lost(source, c.result, workers, alongside), c.lost);
      }
    }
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
  for (int workers : {1, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(workers));
      EXPECT_EQ(Lost(c.source, converted, workers), "");
    }
  }
}

// Chunk by chunk on workers, each track's count stays its own: the tracks
// come in whatever order the workers take them.
TEST(NotesLost, CountsTheChunksOfManyTracksOnWorkers) {
  std::vector<std::string> tracks, fewer;
  for (int t = 0; t < 40; ++t) {
    std::string notes;
    for (int n = 0; n <= t % 5; ++n) notes += "00 9" + std::string(1, "0123456789ABCDEF"[t % 16]) + " 3C 40 10 3C 00 ";
    tracks.push_back(notes + "00 FF 2F 00");
    fewer.push_back(t == 33 ? "00 9" + std::string(1, "0123456789ABCDEF"[33 % 16]) + " 3C 40 00 FF 2F 00"
                            : tracks.back());
  }
  const Bytes source = Smf(1, tracks);
  for (int workers : {1, 4, 64}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(Lost(source, source, workers), "");
    EXPECT_EQ(Lost(source, Smf(1, fewer), workers), "33/2: 4 -> 1");
  }
}

}  // namespace
}  // namespace velmora::test
