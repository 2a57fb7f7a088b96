// Pass 2 on hand-made intermediate files: markers dropped with their delta
// times carried on, running status, new lengths and the track reports.
#include <gtest/gtest.h>

#include "platform/engine_files.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

// What one run of the pass leaves behind: its result code, the bytes of the output file and the
// report it filled on the way.
struct Compacted {
  PassResult result = kPassOk;
  Bytes final;
  RecordingReport report;
};

// Runs the pass through real files in a scratch folder, with every rule off. `lengthBefore` takes
// the place of the lengths a scan would have measured; when it is left out, the table counts no
// tracks, and the tracks of the file are compacted all the same.
Compacted Compact(const Bytes& intermediate, const std::vector<int32_t>& lengthBefore = {}) {
  ScratchDir dir;
  std::string in = dir.File("mid.tmp"), out = dir.File("out.tmp");
  WriteFile(in, intermediate);
  TrackTable table;
  table.lengthBefore = lengthBefore;
  table.trackCount = static_cast<int>(lengthBefore.size());
  const RuleSet settings = NoRules();
  Engine engine(settings, table);
  Compacted c;
  // The report is attached before the pass runs, because the pass fills in the tracks as it goes.
  engine.SetReport(&c.report);
  c.result = CompactFile(engine, in, out);
  c.final = ReadFile(out);
  return c;
}

// The markers are control changes with controller 4F (79), on whatever channel. Dropping one adds
// its delta time to the next event: 10 and 20 become 30. A status equal to that of the last event
// kept is then left out, except a control change status written in the input, which stays.
TEST(CompactPass, MarkersAndRunningStatus) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      {"marker between note-ons", "00 90 3C 40 10 B0 4F 00 20 90 3E 40 00 FF 2F 00",
       "00 90 3C 40 30 3E 40 00 FF 2F 00"},
      {"two markers in a row", "00 90 3C 40 10 B0 4F 00 05 B1 4F 00 20 90 3E 40 00 FF 2F 00",
       "00 90 3C 40 35 3E 40 00 FF 2F 00"},
      {"marker before the end of track", "00 90 3C 40 10 B0 4F 00 05 FF 2F 00", "00 90 3C 40 15 FF 2F 00"},
      {"merged delta grows a byte", "00 90 3C 40 64 B0 4F 00 32 80 3C 40 00 FF 2F 00",
       "00 90 3C 40 81 16 80 3C 40 00 FF 2F 00"},
      {"marker first in the track", "10 B0 4F 00 00 90 3C 40 00 FF 2F 00", "10 90 3C 40 00 FF 2F 00"},
      {"control change after control change keeps its status", "00 B0 07 64 00 B0 0A 40 00 B0 0A 41 00 FF 2F 00",
       "00 B0 07 64 00 B0 0A 40 00 B0 0A 41 00 FF 2F 00"},
      {"repeated statuses other than control change go",
       "00 90 3C 40 00 90 3E 40 00 80 3C 40 00 80 3E 40 00 A0 3C 10 00 A0 3C 11 00 C0 05 00 C0 06 "
       "00 D0 10 00 D0 11 00 E0 00 40 00 E0 01 40 00 FF 2F 00",
       "00 90 3C 40 00 3E 40 00 80 3C 40 00 3E 40 00 A0 3C 10 00 3C 11 00 C0 05 00 06 "
       "00 D0 10 00 11 00 E0 00 40 00 01 40 00 FF 2F 00"},
      {"another channel keeps its status", "00 90 3C 40 00 91 3C 40 00 FF 2F 00", "00 90 3C 40 00 91 3C 40 00 FF 2F 00"},
      {"control change 79 with a value is dropped", "00 90 3C 40 10 B0 4F 7F 10 90 3E 40 00 FF 2F 00",
       "00 90 3C 40 20 3E 40 00 FF 2F 00"},
      {"control change 79 on another channel", "00 90 3C 40 10 BF 4F 00 10 90 3E 40 00 FF 2F 00",
       "00 90 3C 40 20 3E 40 00 FF 2F 00"},
      {"after a marker, judged against the last event kept",
       "00 90 3C 40 00 FF 01 01 41 00 B0 4F 00 00 90 3E 40 00 90 40 40 00 FF 2F 00",
       "00 90 3C 40 00 FF 01 01 41 00 90 3E 40 00 40 40 00 FF 2F 00"},
      {"after meta and exclusive events the status is written",
       "00 90 3C 40 00 FF 01 01 41 00 90 3E 40 00 F0 01 F7 00 90 40 40 00 F7 01 F7 00 90 41 40 00 FF 2F 00",
       "00 90 3C 40 00 FF 01 01 41 00 90 3E 40 00 F0 01 F7 00 90 40 40 00 F7 01 F7 00 90 41 40 00 FF 2F 00"},
      {"meta and exclusive statuses repeat", "00 FF 01 01 41 00 FF 01 01 42 00 F0 01 F7 00 F0 01 F7 00 FF 2F 00",
       "00 FF 01 01 41 00 FF 01 01 42 00 F0 01 F7 00 F0 01 F7 00 FF 2F 00"},
      {"running status of the input stays running", "00 90 3C 40 00 3E 40 00 B0 07 64 00 0A 40 00 FF 2F 00",
       "00 90 3C 40 00 3E 40 00 B0 07 64 00 0A 40 00 FF 2F 00"},
      {"no status after a marker: the last kept status", "00 90 3C 40 00 B0 4F 00 00 3E 40 00 FF 2F 00",
       "00 90 3C 40 00 3E 40 00 FF 2F 00"},
      {"a track cut off gets its end with the marker's time", "00 90 3C 40 10 B0 4F 00",
       "00 90 3C 40 10 FF 2F 00"},
  };
  // The merged delta can need another byte: 64 + 32 is hex 96, or 150, which is 1 x 128 + 22 and
  // is written 81 16.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Compacted r = Compact(Smf(0, {c.in}));
    EXPECT_EQ(r.result, kPassOk);
    // Whole files are compared, so the track length in the chunk header is checked with the
    // events. Hex makes a mismatch readable.
    EXPECT_EQ(Hex(r.final), Hex(Smf(0, {c.out})));
  }
}

// Running status must not carry over from one track to the next. Each track here has 90 as its
// last status before the next one opens with 90 or a meta event, and that opening 90 has to be
// written out.
TEST(CompactPass, EveryTrackStartsWithItsStatusAndGetsItsLength) {
  std::vector<std::string> in = {
      "00 FF 51 03 07 A1 20 00 90 3C 40 10 B0 4F 00 00 FF 2F 00",
      "00 90 3C 40 10 B0 4F 00 10 90 3C 00 00 FF 2F 00",
      "00 90 3E 40 64 B0 4F 00 64 B0 4F 00 00 80 3E 40 00 FF 2F 00",
  };
  // In the third track two markers of 64 add up to hex C8, or 200, which is 1 x 128 + 72 and is
  // written 81 48.
  std::vector<std::string> out = {
      "00 FF 51 03 07 A1 20 00 90 3C 40 10 FF 2F 00",
      "00 90 3C 40 20 3C 00 00 FF 2F 00",
      "00 90 3E 40 81 48 80 3E 40 00 FF 2F 00",
  };
  Compacted r = Compact(Smf(1, in));
  EXPECT_EQ(r.result, kPassOk);
  EXPECT_EQ(Hex(r.final), Hex(Smf(1, out)));
}

// The MacBinary header is skipped on reading and not copied, so the output starts directly with
// the MIDI header.
TEST(CompactPass, MacBinaryHeaderIsSteppedOver) {
  Bytes body = Smf(0, {"00 90 3C 40 10 B0 4F 00 10 80 3C 40 00 FF 2F 00"});
  Compacted r = Compact(WithMacBinaryHeader(body));
  EXPECT_EQ(r.result, kPassOk);
  EXPECT_EQ(Hex(r.final), Hex(Smf(0, {"00 90 3C 40 20 80 3C 40 00 FF 2F 00"})));
}

TEST(CompactPass, TrackResultsAndPercent) {
  // New lengths 12 and 4; the first against 22 bytes before, the second not
  // measured by the scan.
  Bytes in = Smf(1, {"00 90 3C 40 10 B0 4F 00 10 80 3C 40 00 FF 2F 00", "00 B0 4F 00 00 B0 4F 00 00 FF 2F 00"});
  // The 22 comes from the table and differs from the 16 bytes the first track really has in the
  // input, which shows that the percentage is taken against the table. The 0 of the second track
  // must give no percentage instead of a division by zero.
  Compacted r = Compact(in, {22, 0});
  EXPECT_EQ(r.result, kPassOk);
  // An ASSERT, since the lines below index both entries.
  ASSERT_EQ(r.report.tracks.size(), 2u);
  EXPECT_EQ(r.report.tracks[0].index, 0);
  EXPECT_EQ(r.report.tracks[0].newLength, 12);
  EXPECT_EQ(r.report.tracks[0].percent, std::optional<int32_t>(54));  // 1200 / 22
  EXPECT_EQ(r.report.tracks[1].index, 1);
  EXPECT_EQ(r.report.tracks[1].newLength, 4);
  EXPECT_EQ(r.report.tracks[1].percent, std::nullopt);
}

TEST(CompactPass, PercentOfALongTrackDoesNotOverflow) {
  // 22,000,000 bytes of exclusive data: new length x 100 is past 32 bits.
  const uint32_t dataLength = 22000000;
  // The length is written as four groups of 7 bits, the high bit set on all but the last:
  // 22,000,000 becomes 8A BE E3 00.
  Bytes body = {0x00, 0xF0, static_cast<unsigned char>(0x80 | (dataLength >> 21)),
                static_cast<unsigned char>(0x80 | ((dataLength >> 14) & 0x7F)),
                static_cast<unsigned char>(0x80 | ((dataLength >> 7) & 0x7F)),
                static_cast<unsigned char>(dataLength & 0x7F)};
  body.resize(body.size() + dataLength, 0x11);
  // The closing F7 counts as part of the data length, so it replaces the last filler byte and is
  // not appended.
  body.back() = 0xF7;
  Bytes eot = FromHex("00 FF 2F 00");
  body.insert(body.end(), eot.begin(), eot.end());
  const int32_t length = static_cast<int32_t>(body.size());
  // The body is 6 + 22,000,000 + 4 = 22,000,010 bytes and nothing in it is dropped. Times 100 that
  // is 2,200,001,000, above the 2,147,483,647 of a signed 32-bit number. Against half the length
  // the result is 200, so a percentage may exceed 100.
  Compacted r = Compact(SmfBytes(0, {body}), {length / 2});
  EXPECT_EQ(r.result, kPassOk);
  ASSERT_EQ(r.report.tracks.size(), 1u);
  EXPECT_EQ(r.report.tracks[0].newLength, length);
  EXPECT_EQ(r.report.tracks[0].percent, std::optional<int32_t>(static_cast<int64_t>(length) * 100 / (length / 2)));
}

TEST(CompactPass, HeaderWithoutTracksGivesTheHeaderAlone) {
  // The header announces one track, yet the file ends after it. That still counts as success.
  Bytes header = FromHex("4D 54 68 64 00 00 00 06 00 00 00 01 01 E0");
  Compacted r = Compact(header);
  EXPECT_EQ(r.result, kPassOk);
  EXPECT_EQ(Hex(r.final), "4D 54 68 64 00 00 00 06 00 00 00 00 01 E0");  // and it counts no track
  EXPECT_TRUE(r.report.tracks.empty());
}

// Reads one variable-length quantity at `pos`; false when it is longer than
// four bytes or runs past the end.
bool ReadQuantity(const Bytes& b, std::size_t& pos, uint64_t& value) {
  value = 0;
  // Four bytes of 7 bits each hold at most 0FFFFFFF. As an example, 81 16 gives 1 first and then 1
  // x 128 + 22 = 150.
  for (int i = 0; i < 4; ++i) {
    if (pos >= b.size()) return false;
    int v = b[pos++];
    value = (value << 7) | (v & 0x7F);
    if (v < 0x80) return true;
  }
  // The fourth byte still had its high bit set, so the quantity is too long. `pos` has moved past
  // the bytes read by then.
  return false;
}

// The test does not fix how the long time is split up. It reads the output as a player would and
// accepts empty text events that only carry time.
TEST(CompactPass, MergedDeltaAboveTheLargestQuantityStaysValid) {
  // Two markers of the largest delta time and a note-on 2 ticks later: the
  // note-on lies at 2 x 0FFFFFFF + 2, more than one quantity can hold.
  Bytes in = Smf(0, {"00 90 3C 40 FF FF FF 7F B0 4F 00 FF FF FF 7F B0 4F 00 02 90 3E 40 00 FF 2F 00"});
  Compacted r = Compact(in);
  ASSERT_EQ(r.result, kPassOk);
  // Walk the track: every delta time a valid quantity; events other than
  // empty text events must be the two note-ons and the end, at their times.
  const Bytes& f = r.final;
  // Guards the reads of the track length at bytes 18 to 21 further down.
  ASSERT_GE(f.size(), 22u);
  // The first event follows the 14 bytes of the file header and the 8 of the track's chunk header.
  std::size_t pos = 22;
  uint64_t now = 0;
  std::vector<std::pair<uint64_t, std::string>> events;
  // No status has been seen yet, so a track that opens with a data byte fails the check for 90
  // below.
  int running = -1;
  while (pos < f.size()) {
    uint64_t delta;
    ASSERT_TRUE(ReadQuantity(f, pos, delta));
    // The time is added before the event is looked at, so the delta of a skipped text event still
    // counts.
    now += delta;
    ASSERT_LT(pos, f.size());
    // Only a byte of 80 or more is a status and is consumed; otherwise `pos` stays on the first
    // data byte and the previous note-on status applies.
    int status = f[pos] >= 0x80 ? f[pos++] : running;
    if (status == 0xFF) {
      int type = f[pos++];
      int length = f[pos++];
      if (type == 0x01 && length == 0) continue;
      events.push_back({now, type == 0x2F ? "end" : "meta"});
      pos += length;
    } else {
      ASSERT_EQ(status, 0x90);
      running = status;
      events.push_back({now, "note " + Hex(Bytes(f.begin() + pos, f.begin() + pos + 2))});
      pos += 2;
    }
  }
  EXPECT_EQ(pos, f.size());
  // The declared length is big-endian and has to include whatever events were added to carry the
  // time.
  uint32_t declared = (f[18] << 24) | (f[19] << 16) | (f[20] << 8) | f[21];
  EXPECT_EQ(declared, f.size() - 22);
  // 2 x 268,435,455 + 2 = 536,870,912 ticks. The end of track follows with a delta of 0 and so
  // falls on the same tick.
  const uint64_t noteTime = 2ull * 0x0FFFFFFF + 2;
  std::vector<std::pair<uint64_t, std::string>> expected = {
      {0, "note 3C 40"}, {noteTime, "note 3E 40"}, {noteTime, "end"}};
  EXPECT_EQ(events, expected);
}

TEST(CompactPass, TheHeaderCountsTheTracksTheFileHolds) {
  // The header says 5 tracks; the file holds 1.
  const char* track = "4D 54 72 6B 00 00 00 08 00 90 3C 40 00 FF 2F 00";
  // Only the count in the header changes, from 5 to 1. Format, time division and the track's own
  // bytes come through as they were.
  Compacted r = Compact(FromHex(std::string("4D 54 68 64 00 00 00 06 00 01 00 05 00 60 ") + track));
  EXPECT_EQ(r.result, kPassOk);
  EXPECT_EQ(Hex(r.final), Hex(FromHex(std::string("4D 54 68 64 00 00 00 06 00 01 00 01 00 60 ") + track)));
}

}  // namespace
}  // namespace velmora::test
