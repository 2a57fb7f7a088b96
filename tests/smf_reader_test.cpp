// The independent reader (verify/smf_reader): it names the first thing a
// strict reader would not take, tells where each track stops, and reads a
// file's bytes in memory as it reads the file.
#include "verify/smf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "tests/test_support.h"

namespace velmora::test {
namespace {

// The tables below compare these words literally, so a change here must be made there too.
const char* EndingName(SmfEnding ending) {
  switch (ending) {
    case SmfEnding::kEndOfTrack:
      return "end-of-track";
    case SmfEnding::kChunkEnd:
      return "chunk end";
    case SmfEnding::kFileEnd:
      return "file end";
  }
  return "?";
}

// Every event and every track end as text; long data by its length and a hash.
class Transcript : public SmfSink {
 public:
  // The fixed part fits the buffer: an @, up to 20 digits of time and four bytes of three
  // characters each make 33, plus the terminating zero.
  void Event(const SmfEvent& e, std::string_view data) override {
    char b[64];
    std::snprintf(b, sizeof b, "@%llu %02X %02X %02X %02X", static_cast<unsigned long long>(e.time), e.status,
                  e.type, e.d1, e.d2);
    text += b;
    // This is the 32-bit FNV-1a hash. The cast to uint8_t matters where char is signed: a byte of
    // 0x90 would otherwise be extended to 0xFFFFFF90 and give another hash.
    uint32_t hash = 2166136261u;
    for (char c : data) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    if (e.length > 0) text += " len " + std::to_string(e.length) + " hash " + std::to_string(hash);
    text += "; ";
  }
  // Each ending goes into the full text with its time, and into a list of its own without it, such
  // as "end-of-track, file end", which can be compared without spelling out the events.
  void TrackEnd(SmfEnding ending, uint64_t endTime) override {
    text += std::string(EndingName(ending)) + " @" + std::to_string(endTime) + " | ";
    endings += std::string(endings.empty() ? "" : ", ") + EndingName(ending);
  }
  std::string text, endings;
};

struct Walked {
  bool ok = false;
  std::string fault, error, text, endings;
  SmfHeader header;
  // The endings need no comparison of their own, since text contains them. The error message is
  // compared too, so one that named the scratch file's path would make the two ways of reading
  // differ.
  bool operator==(const Walked& o) const {
    return ok == o.ok && fault == o.fault && error == o.error && text == o.text &&
           header.start == o.header.start && header.length == o.header.length &&
           header.format == o.header.format;
  }
};

// GoogleTest prints a failed comparison through this operator, so a mismatch shows the events
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Walked& w) {
  return out << (w.ok ? "ok" : "not ok: " + w.error) << ", fault \"" << w.fault << "\", " << w.text;
}

Walked InMemory(const Bytes& file) {
  Walked w;
  Transcript t;
  // The view borrows the caller's bytes, which outlive the walk; everything kept in the result is
  // copied.
  std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  w.ok = WalkSmfBytes(bytes, true, &t, &w.header, &w.fault, &w.error);
  w.text = t.text;
  w.endings = t.endings;
  return w;
}

Walked OnFile(const Bytes& file) {
  ScratchDir dir;
  WriteFile(dir.File("f.mid"), file);
  Walked w;
  Transcript t;
  w.ok = WalkSmf(dir.File("f.mid"), true, &t, &w.header, &w.fault, &w.error);
  w.text = t.text;
  w.endings = t.endings;
  return w;
}

// A header that counts one track, and `tail` behind it.
Bytes HeaderAnd(const std::string& tail) {
  // The fields behind the length are format 0, one track and 480 ticks to the quarter note. The
  // count stays at one whatever the tail holds.
  return FromHex("4D546864 00000006 0000 0001 01E0" + tail);
}

// A note from time 0 to 96 (60 in hex), closed by a proper end-of-track event at the same time.
const char* const kNotes = "00 90 3C 40 60 80 3C 40 00 FF 2F 00";

TEST(SmfReader, NamesTheFirstThingAStrictReaderWouldNotTake) {
  // The delta time 81 80 80 80 00 is 268435456, one more than four bytes can hold, while the
  // length 80 80 80 80 01 is merely 1 written too long; both are named by their byte count. The
  // chunk type 41424344 is the text ABCD, but 41420144 has the control byte 01 in it. An empty
  // fault means that a strict reader would take the file.
  const struct {
    const char* name;
    Bytes file;
    std::string fault;
  } cases[] = {
      {"a well-formed file", Smf(1, {"00 FF 03 01 41 00 FF 2F 00", kNotes}), ""},
      {"a delta time of five bytes", Smf(0, {"81 80 80 80 00 90 3C 40 00 FF 2F 00"}),
       "a delta time of more than four bytes"},
      {"a meta length of five bytes", Smf(0, {"00 FF 01 80 80 80 80 01 41 00 FF 2F 00"}),
       "a length of more than four bytes"},
      {"an exclusive length of five bytes", Smf(0, {"00 F0 80 80 80 80 01 F7 00 FF 2F 00"}),
       "a length of more than four bytes"},
      {"an end-of-track event with a length of 1", Smf(0, {"00 90 3C 40 00 FF 2F 01"}),
       "an end-of-track event with a length other than 0"},
      {"data bytes before the first status", Smf(0, {"00 3C 40 00 90 3C 40 00 FF 2F 00"}),
       "data bytes with no status"},
      {"a system status", Smf(0, {"00 F8 00 FF 2F 00"}), "a system status byte"},
      {"a track without its end", Smf(0, {"00 90 3C 40"}),
       "a track that does not end with its end-of-track event"},
      {"a track chunk whose length the end cuts off", HeaderAnd("4D54726B 0000"),
       "a track that does not end with its end-of-track event"},
      {"a foreign chunk, which a reader skips", HeaderAnd("41424344 00000000 4D54726B 00000004 00FF2F00"), ""},
      {"a chunk of a type that is no text", HeaderAnd("4D54726B 00000004 00FF2F00 41420144 00000000"),
       "a chunk that is no track"},
      {"bytes after the last track", HeaderAnd("4D54726B 00000004 00FF2F00 4D54"),
       "bytes after the last track"},
      {"a header that counts two tracks for one",
       FromHex("4D546864 00000006 0001 0002 01E0 4D54726B 00000004 00FF2F00"),
       "a header that counts another number of tracks"},
      {"a MacBinary header", WithMacBinaryHeader(Smf(0, {kNotes})), "a MacBinary header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Walked w = InMemory(c.file);
    // A fault is a remark, not a failure: the walk must succeed on each of these files and still
    // name what is wrong.
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.fault, c.fault);
  }
}

TEST(SmfReader, TellsWhereEachTrackStops) {
  // Without an end-of-track event, what follows decides. A chunk with another behind it stops at
  // "chunk end"; a last chunk stops at "file end", even where its stated length is exactly right.
  // A track chunk cut off within its length field still counts as a track and reports its ending.
  const struct {
    const char* name;
    Bytes file;
    std::string endings;
  } cases[] = {
      {"at their end-of-track events", Smf(1, {kNotes, kNotes}), "end-of-track, end-of-track"},
      {"at the end of a chunk that another chunk follows", Smf(1, {"00 90 3C 40 60 80 3C 40", kNotes}),
       "chunk end, end-of-track"},
      {"at the end of the file, where the chunk ends", Smf(1, {kNotes, "00 90 3C 40 60 80 3C 40"}),
       "end-of-track, file end"},
      {"at the end of the file, inside an event", Smf(0, {"00 90 3C 40 60 80 3C"}), "file end"},
      {"at the end of the file, inside a chunk that says it is longer",
       HeaderAnd("4D54726B 00000010 00 90 3C 40 60 80 3C 40"), "file end"},
      {"in a track chunk whose length the end cuts off", HeaderAnd("4D54726B 00"), "file end"},
      {"after a track, in a track chunk whose length the end cuts off",
       HeaderAnd("4D54726B 00000004 00FF2F00 4D54726B 0000"), "end-of-track, file end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InMemory(c.file).endings, c.endings);
  }
}

TEST(SmfReader, ReadsBytesInMemoryAsItReadsTheFile) {
  // An exclusive event longer than the file reader's buffer (64 KiB).
  Bytes longExclusive = FromHex("00 F0 84 A2 61");  // 70000 bytes
  // Values from 0 to 126 keep the top bit clear, so none looks like a status byte. A period of 127
  // does not divide a buffer size that is a power of two, so a block repeated or left out changes
  // the hash.
  for (int i = 0; i < 70000; ++i) longExclusive.push_back(static_cast<uint8_t>(i % 127));
  for (uint8_t b : FromHex("00 90 3C 40 00 FF 2F 00")) longExclusive.push_back(b);
  std::vector<Bytes> files = {
      SmfBytes(0, {longExclusive}),
      WithMacBinaryHeader(Smf(1, {"00 FF 03 01 41 00 FF 2F 00", kNotes})),
      Smf(1, {"00 90 3C 40 60 80 3C 40", kNotes}),
      FromHex("4D546864 00000006"),
  };
  // And every cut of a file with two tracks, a foreign chunk between them.
  const Bytes two = HeaderAnd(
      "4D54726B 0000000C 00FF0301 41 00903C40 00FF2F00 41424344 00000002 0000"
      "4D54726B 00000008 00C005 00FF2F00");
  // The cuts run from the empty file to the whole one, so the end falls once at each position,
  // inside chunk headers, lengths and events alike.
  for (std::size_t n = 0; n <= two.size(); ++n) files.emplace_back(two.begin(), two.begin() + n);
  for (const Bytes& file : files) {
    SCOPED_TRACE(file.size() < 100 ? Hex(file) : std::to_string(file.size()) + " bytes");
    // Files that cannot be read count too: both ways must then fail with the same message and the
    // same events before it.
    EXPECT_EQ(InMemory(file), OnFile(file));
  }
}

// The merged walk gives a file's events as the whole walk does, in time
// order, of equal times the lower track's first, each track in file order:
// damaged files, cut at every length, and data longer than a cursor's window;
// the same when it takes the file's shape from the count of its notes, on
// one worker or chunk by chunk on several.
TEST(SmfReader, MergedWalkTakesTheEventsInTimeOrder) {
  using Seen = std::tuple<uint64_t, uint32_t, int, int, int, int, std::string>;
  // Keeps whole events instead of text, so that they can be sorted and compared. The data is
  // copied into a string and does not depend on the reader's buffer.
  class Keeper : public SmfSink {
   public:
    void Event(const SmfEvent& e, std::string_view data) override {
      events.emplace_back(e.time, e.track, e.status, e.type, e.d1, e.d2, std::string(data));
    }
    void TrackEnd(SmfEnding ending, uint64_t endTime) override {
      // A merged track tells only whether it had its end-of-track event, so chunk end and file end
      // both become false here.
      ends.push_back({ending == SmfEnding::kEndOfTrack, endTime});
    }
    std::vector<Seen> events;
    std::vector<SmfTrack> ends;
  };
  Bytes longExclusive = FromHex("10 F0 A0 00");  // 4096 bytes
  for (int i = 0; i < 4096; ++i) longExclusive.push_back(static_cast<uint8_t>(i % 127));
  for (uint8_t b : FromHex("00 90 3C 40 10 80 3C 40 00 FF 2F 00")) longExclusive.push_back(b);
  // In the first file all three tracks have events at time 16 (10 in hex). The exclusive of the
  // first track must come before the note-off and controller of the second, and those before the
  // program change and note-on of the third.
  std::vector<Bytes> files = {
      Smf(1, {"00 FF 51 03 07 A1 20 10 F0 03 7E 7F F7 00 FF 2F 00", "00 90 3C 40 10 80 3C 40 00 B0 07 64 00 FF 2F 00",
              "10 C0 05 00 90 40 40 05 80 40 40 00 FF 2F 00"}),
      SmfBytes(1, {FromHex("00 B0 07 64 20 FF 2F 00"), longExclusive, FromHex("10 B1 0A 40 00 FF 2F 00")}),
  };
  const Bytes two = HeaderAnd(
      "4D54726B 0000000C 00FF0301 41 00903C40 00FF2F00 41424344 00000002 0000"
      "4D54726B 00000008 00C005 00FF2F00");
  for (std::size_t n = 0; n <= two.size(); ++n) files.emplace_back(two.begin(), two.begin() + n);
  ScratchDir dir;
  for (const Bytes& file : files) {
    SCOPED_TRACE(Hex(Bytes(file.begin(), file.begin() + std::min<std::size_t>(file.size(), 80))));
    WriteFile(dir.File("f.mid"), file);
    Keeper whole;
    SmfHeader header;
    std::string fault, error;
    bool read = WalkSmf(dir.File("f.mid"), true, &whole, &header, &fault, &error);
    // Only time and track are compared. Events of one track at the same time are equal to this
    // order, and the stable sort keeps them as they stood in the file; a plain sort could swap
    // them.
    std::stable_sort(whole.events.begin(), whole.events.end(), [](const Seen& x, const Seen& y) {
      return std::tie(std::get<0>(x), std::get<1>(x)) < std::tie(std::get<0>(y), std::get<1>(y));
    });
    // Values other than 0 are the number of workers that count the notes and fill the layout
    // handed to the merged walk.
    for (int counted : {0, 1, 3}) {  // 0: the merged walk reads the shape itself
      SCOPED_TRACE(counted);
      SmfLayout layout;
      std::vector<NoteCounts> notes;
      if (counted) {
        ASSERT_EQ(CountNotes(dir.File("f.mid"), &notes, &fault, &error, counted, &layout), read);
      }
      SmfMergedWalk merged;
      ASSERT_EQ(merged.Open(dir.File("f.mid"), &error, counted ? &layout : nullptr), read);
      // An unreadable file has nothing to merge; it is enough that Open refused it as the whole
      // walk did.
      if (!read) break;
      EXPECT_EQ(merged.header().spans.size(), header.spans.size());
      std::vector<Seen> events;
      std::string_view data;
      // Each event is copied before Next is called again, and a null pointer ends the loop.
      for (const SmfEvent* e; (e = merged.Next(&data));)
        events.emplace_back(e->time, e->track, e->status, e->type, e->d1, e->d2, std::string(data));
      // Compared as a plain condition, so that a failure prints two counts and not thousands of
      // data bytes.
      EXPECT_TRUE(events == whole.events) << events.size() << " events merged, " << whole.events.size() << " walked";
      // This has to stop the test on a mismatch, because the loop below uses one index for both
      // lists.
      ASSERT_EQ(merged.tracks().size(), whole.ends.size());
      for (std::size_t t = 0; t < whole.ends.size(); ++t) {
        EXPECT_EQ(merged.tracks()[t].hasEnd, whole.ends[t].hasEnd) << "track " << t;
        EXPECT_EQ(merged.tracks()[t].endTime, whole.ends[t].endTime) << "track " << t;
      }
    }
  }
}

}  // namespace
}  // namespace velmora::test
