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
// change, or the reader's fault.
std::string Lost(const Bytes& source, const Bytes& result) {
  ScratchDir dir;
  WriteFile(dir.File("source.mid"), source);
  WriteFile(dir.File("result.mid"), result);
  const NotesFound found = NotesLost(dir.File("source.mid"), dir.File("result.mid"));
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
