// The track scan: track count, first listed track, names, measured lengths
// and the rules each track starts with.
#include <gtest/gtest.h>

#include "platform/engine_files.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

// Track rules on and off, so that a swapped rule shows.
RuleSet MixedRules() {
  // Just two rules are on, so a table left with every rule on or every rule off fails the
  // comparisons below as well.
  return NoRules().With(Rule::kDelcp).With(Rule::kDelmulti);
}

// The settings go through TrackRules() first, so a track's rules are compared with that part of
// them and not with the whole set.
bool SameOptions(RuleSet o, RuleSet s) { return o == s.TrackRules(); }

bool AllOn(RuleSet o) { return o == RuleSet::AllTrackRules(); }

struct Scan {
  PassResult result;
  TrackTable table;
};

// Writes the bytes to a scratch file and scans it by path. The table is a member of the returned
// Scan, so it outlives the engine and the scratch directory, which both end with this call.
Scan ScanBytes(const Bytes& file, const RuleSet& settings = MixedRules()) {
  ScratchDir dir;
  std::string path = dir.File("in.mid");
  WriteFile(path, file);
  Scan scan;
  // The engine fills the table it is given here, so the Scan must be declared before it.
  Engine engine(settings, scan.table);
  scan.result = ScanFile(engine, path);
  return scan;
}

// Every byte gets a space in front, the first one too, so the result can follow other hex text
// directly; whatever comes after it must bring its own space.
std::string Repeat(const char* byteHex, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string(" ") + byteHex;
  return s;
}

// 19 bytes with the name event "ABC" in front. Tests that expect "ABC", or a length from this
// text, depend on it.
const char* kNamed = "00 FF 03 03 41 42 43 00 90 3C 40 10 80 3C 40 00 FF 2F 00";
// 14 bytes without a name event. The second note event has no status byte, so the scan must carry
// 90 over to read it.
const char* kPlain = "00 C0 05 00 90 3C 40 10 3C 00 00 FF 2F 00";

TEST(ScanTracks, FormatDecidesTheFirstListedTrackAndEveryTrackTakesTheSettings) {
  RuleSet settings = MixedRules();
  for (int format : {0, 1, 2}) {
    SCOPED_TRACE(format);
    Scan s = ScanBytes(Smf(format, {kNamed, kPlain, kPlain, kPlain}), settings);
    EXPECT_EQ(s.result, kScanOk);
    EXPECT_EQ(s.table.trackCount, 4);
    // The first listed track equals the format number: format 0 lists from track 0, format 1 from
    // track 1, format 2 from track 2.
    EXPECT_EQ(s.table.firstTrack, format);
    // The tracks below the first listed one take the Settings' rules too.
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(SameOptions(s.table.OptionsOf(t), settings));
    }
    EXPECT_TRUE(AllOn(s.table.OptionsOf(4)));  // past the tracks: every rule on
    EXPECT_EQ(s.table.NameOf(0), "ABC");
  }
}

TEST(ScanTracks, LengthBeforeIsTheDeclaredLengthOfWellFormedTracks) {
  // The length 81 00 is 1 * 128 + 0 = 128: the 127 repeated bytes and the closing F7.
  std::string longSysex = "00 F0 81 00" + Repeat("11", 127) + " F7";
  // The length 81 48 is 1 * 128 + 72 = 200, two length bytes again, this time in a meta event.
  std::string longText = "00 FF 01 81 48" + Repeat("54", 200);
  // The last body opens with the largest four-byte delta time, FF FF FF 7F, and a meta event of
  // type 7F without data. A scan that took the first FF for a status would lose its place.
  std::vector<std::string> bodies = {
      kNamed,
      "00 90 3C 40 00 3E 40 00 40 40 10 80 3C 40 00 3E 40 00 A0 3C 10 00 D0 20 00 E0 00 40 00 FF 2F 00",
      longSysex + " 00 F7 02 43 F7" + longText + " 00 FF 51 03 07 A1 20 83 60 B0 07 64 00 0A 40 00 FF 2F 00",
      "FF FF FF 7F FF 7F 00 00 C0 05 00 D0 30 00 FF 2F 00",
  };
  Bytes file = Smf(1, bodies);
  Scan s = ScanBytes(file);
  ASSERT_EQ(s.table.trackCount, 4);
  // The measured length covers the chunk's data alone, without the eight bytes of tag and length
  // field.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(s.table.LengthBeforeOf(t), static_cast<int32_t>(FromHex(bodies[t]).size()));

  // The declared length is never read: a wrong one changes nothing.
  Bytes wrong = file;
  // The file header takes 14 bytes and the chunk's tag four, so the length field is at 18 to 21.
  // Track 0 holds 19 bytes, and the field now claims 127.
  wrong[14 + 7] = 0x7F;  // low byte of track 0's length
  Scan w = ScanBytes(wrong);
  ASSERT_EQ(w.table.trackCount, 4);
  EXPECT_EQ(w.table.LengthBeforeOf(0), static_cast<int32_t>(FromHex(bodies[0]).size()));
}

TEST(ScanTracks, MacBinaryHeaderGivesTheSameTable) {
  Bytes plain = Smf(1, {kNamed, kPlain, "00 FF 03 01 5A 00 FF 2F 00"});
  Bytes behindHeader = WithMacBinaryHeader(plain);
  for (bool mac : {false, true}) {
    RuleSet settings = MixedRules().With(Rule::kMac, mac);
    Scan a = ScanBytes(plain, settings), b = ScanBytes(behindHeader, settings);
    EXPECT_EQ(b.result, kScanOk);
    EXPECT_EQ(b.table.trackCount, a.table.trackCount);
    EXPECT_EQ(b.table.firstTrack, a.table.firstTrack);
    // The loop runs one slot past the tracks, because the name of a cut-off track would be stored
    // there.
    for (int t = 0; t <= a.table.trackCount; ++t) EXPECT_EQ(b.table.NameOf(t), a.table.NameOf(t));
    for (int t = 0; t < a.table.trackCount; ++t) {
      EXPECT_EQ(b.table.LengthBeforeOf(t), a.table.LengthBeforeOf(t));
      EXPECT_TRUE(SameOptions(b.table.OptionsOf(t), settings) == SameOptions(a.table.OptionsOf(t), settings));
    }
  }
}

TEST(ScanTracks, TrackNames) {
  std::string long200;
  // The letters run through the alphabet, so a name that starts or ends at the wrong byte differs
  // from the expected one.
  for (int i = 0; i < 200; ++i) long200 += static_cast<char>('A' + i % 26);
  std::string long200Hex;
  for (char c : long200) {
    char b[4];
    // Each byte becomes exactly three characters, a space and two digits, which the cut at 126 * 3
    // characters below relies on. The fourth place in the buffer is for the terminator.
    std::snprintf(b, sizeof b, " %02X", static_cast<unsigned char>(c));
    long200Hex += b;
  }
  struct Case {
    const char* name;
    std::string body;
    // One expected name holds a zero byte and is built with an explicit length of 4; as a plain C
    // string it would end after two bytes.
    std::string expected;
  } cases[] = {
      {"200 bytes cut to 126", "00 FF 03 81 48" + long200Hex + " 00 90 3C 40 00 FF 2F 00", long200.substr(0, 126)},
      {"126 bytes whole", "00 FF 03 7E" + long200Hex.substr(0, 126 * 3) + " 00 FF 2F 00", long200.substr(0, 126)},
      {"two names, the last wins", "00 FF 03 06 41 42 43 44 45 46 00 90 3C 40 00 FF 03 02 58 59 00 FF 2F 00", "XY"},
      {"empty name", "00 FF 03 00 00 FF 2F 00", ""},
      {"raw bytes", "00 FF 03 04 83 8C 00 41 00 FF 2F 00", std::string("\x83\x8C\x00\x41", 4)},
      {"other texts are no name", "00 FF 01 02 41 42 00 FF 04 02 43 44 00 FF 2F 00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A second track behind shows that the events after the name were read right.
    Scan s = ScanBytes(Smf(0, {c.body, "00 FF 03 01 5A 00 FF 2F 00"}));
    ASSERT_EQ(s.table.trackCount, 2);
    EXPECT_EQ(s.table.NameOf(0), c.expected);
    EXPECT_EQ(s.table.NameOf(1), "Z");
    // The length counts all the bytes of the name event, even where the stored name was cut to
    // 126.
    EXPECT_EQ(s.table.LengthBeforeOf(0), static_cast<int32_t>(FromHex(c.body).size()));
  }
}

TEST(ScanTracks, NameInACutOffTrackFillsSlotTrackCount) {
  Bytes file = Smf(0, {kNamed});
  // The chunk declares 20h = 32 bytes but holds ten, and no end-of-track event. It is therefore
  // not counted, yet its name is kept in the slot after the last finished track.
  Bytes cut = FromHex("4D 54 72 6B 00 00 00 20 00 FF 03 02 51 52 00 90 3C 40");
  file.insert(file.end(), cut.begin(), cut.end());
  Scan s = ScanBytes(file);
  EXPECT_EQ(s.result, kScanOk);
  EXPECT_EQ(s.table.trackCount, 1);
  EXPECT_EQ(s.table.NameOf(0), "ABC");
  EXPECT_EQ(s.table.NameOf(1), "QR");

  // With no finished track it is the title.
  Scan only = ScanBytes(Smf(0, {"00 FF 03 02 51 52 00 90 3C 40"}));
  EXPECT_EQ(only.table.trackCount, 0);
  EXPECT_EQ(only.table.NameOf(0), "QR");
}

TEST(ScanTracks, RunningStatusIsTheLastChannelStatus) {
  // After a channel event and after a meta or exclusive event that follows
  // one, a byte below 80 starts a channel event of the last channel status.
  // Read as a meta event, "3E 40" would swallow the end of the track.
  std::vector<std::string> bodies = {
      "00 90 3C 40 00 3E 40 00 FF 01 01 41 00 3E 40 00 F0 01 F7 00 40 00 00 FF 2F 00",
      "00 C0 05 00 06 00 FF 01 00 00 07 00 FF 2F 00",  // one data byte after program change
  };
  Scan s = ScanBytes(Smf(0, bodies));
  ASSERT_EQ(s.table.trackCount, 2);
  // A length matches only if each event was read with the right number of bytes. In the second
  // body, two data bytes for the program change would take the next delta time along.
  for (int t = 0; t < 2; ++t) EXPECT_EQ(s.table.LengthBeforeOf(t), static_cast<int32_t>(FromHex(bodies[t]).size()));
}

TEST(ScanTracks, SharedChannelsAreThoseOfMoreThanOneTrack) {
  const std::string notes = Repeat("00 90 3C 40 00 3C 00", 20);  // long enough for the scan's run
  const struct {
    const char* name;
    std::vector<std::string> bodies;
    // A bit mask in which bit n stands for the channel with status nibble n: C5 in two tracks
    // gives 1 << 5 = 32. A cut-off track adds its channels although it is not counted as a track.
    uint16_t shared;
  } cases[] = {
      {"channels of their own", {notes + " 00 FF 2F 00", "00 91 3C 40 00 81 3C 00 00 FF 2F 00"}, 0},
      {"running status after a meta event", {notes + " 00 FF 2F 00", "00 90 3C 40 00 FF 01 00 00 3C 00 00 FF 2F 00"},
       1},
      {"a program change alone", {"00 C5 05 00 FF 2F 00", notes + " 00 C5 06 00 FF 2F 00"}, 1 << 5},
      {"the conductor track counts", {"00 B2 07 64 00 FF 2F 00", "00 92 3C 40 00 FF 2F 00", notes + " 00 FF 2F 00"},
       1 << 2},
      {"a last track cut off", {"00 93 3C 40 00 FF 2F 00", "00 93 3C 40"}, 1 << 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScanBytes(Smf(1, c.bodies)).table.sharedChannels, c.shared);
  }
}

TEST(ScanTracks, DataBytesBeforeATracksFirstChannelStatusBelongToNoEvent) {
  // Read as running status they would make a name event "AB" of the second
  // track; they are stray bytes up to the end-of-track event.
  Scan s = ScanBytes(Smf(0, {"00 90 3C 40 00 FF 2F 00", "00 03 02 41 42 00 FF 2F 00"}));
  ASSERT_EQ(s.table.trackCount, 2);
  EXPECT_EQ(s.table.NameOf(1), "");
  // Stray bytes still count towards the length: delta time 1, stray bytes 4, end-of-track event
  // with its delta time 4.
  EXPECT_EQ(s.table.LengthBeforeOf(1), 9);
}

TEST(ScanTracks, StatusesWithoutAPlaceInATrackTakeOneByte) {
  // F4 takes the 12 and F9 the 00 after it; the next 00 is then the delta time of the note.
  std::string body = "00 F4 12 00 F9 00 00 90 3C 40 00 FF 2F 00";
  Scan s = ScanBytes(Smf(0, {body, kPlain}));
  ASSERT_EQ(s.table.trackCount, 2);
  EXPECT_EQ(s.table.LengthBeforeOf(0), static_cast<int32_t>(FromHex(body).size()));
}

TEST(ScanTracks, FileEndsAndForeignChunks) {
  // The header announces two tracks, but the count comes from the tracks found, here none.
  Bytes header = FromHex("4D 54 68 64 00 00 00 06 00 01 00 02 01 E0");
  Scan h = ScanBytes(header);
  EXPECT_EQ(h.result, kScanOk);
  EXPECT_EQ(h.table.trackCount, 0);

  Bytes foreign = Smf(1, {kNamed, kPlain});
  // The foreign chunk's data is exactly an end-of-track event with its delta time, so walking it
  // as a track would raise the count to three.
  Bytes chunk = FromHex("58 46 49 52 00 00 00 04 00 FF 2F 00");
  foreign.insert(foreign.end(), chunk.begin(), chunk.end());
  Scan f = ScanBytes(foreign);
  EXPECT_EQ(f.result, kScanOk);
  EXPECT_EQ(f.table.trackCount, 2);

  Scan cut = ScanBytes(Smf(1, {kNamed, "00 90 3C 40 10"}));  // inside a delta time
  EXPECT_EQ(cut.result, kScanOk);
  EXPECT_EQ(cut.table.trackCount, 1);
}

TEST(ScanTracks, FailureLeavesAnEmptyTable) {
  ScratchDir dir;
  std::string good = dir.File("good.mid"), notSmf = dir.File("bad.mid"), empty = dir.File("empty.mid");
  WriteFile(good, Smf(1, {kNamed, kNamed, kNamed}));
  // Only the fourth byte of the tag is wrong, 58 in place of 64; the rest is a complete header.
  WriteFile(notSmf, FromHex("4D 54 68 58 00 00 00 06 00 00 00 01 01 E0"));
  WriteFile(empty, Bytes{});
  struct Case {
    std::string path;
    PassResult result;
  } cases[] = {{dir.File("missing.mid"), kCannotOpenInput}, {notSmf, kNotSmf}, {empty, kNotSmf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TrackTable table;
    const RuleSet settings = MixedRules();
    Engine engine(settings, table);
    // The good scan has to come first: it fills three entries, so that anything the failed scan
    // leaves behind shows.
    ASSERT_EQ(ScanFile(engine, good), kScanOk);
    ASSERT_EQ(table.trackCount, 3);
    EXPECT_EQ(ScanFile(engine, c.path), c.result);
    EXPECT_EQ(table.trackCount, 0);
    EXPECT_EQ(table.firstTrack, 1);  // kept from the scan before
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(table.NameOf(t), "");
      EXPECT_TRUE(AllOn(table.OptionsOf(t)));
    }
  }
}

TEST(ScanTracks, EveryScanRebuildsTheRules) {
  ScratchDir dir;
  std::string path = dir.File("a.mid");
  WriteFile(path, Smf(0, {kNamed, kNamed}));
  TrackTable table;
  RuleSet settings = MixedRules();
  Engine engine(settings, table);
  ASSERT_EQ(ScanFile(engine, path), kScanOk);
  // A rule changed in the table lasts only until the next scan, so changes for one track must be
  // made after scanning.
  table.options[1].Set(Rule::kDelcp, false);  // as the track dialog would
  ASSERT_EQ(ScanFile(engine, path), kScanOk);
  EXPECT_TRUE(SameOptions(table.OptionsOf(1), settings));
}

TEST(ScanTracks, MoreThan256TracksAreAllListedAndConverted) {
  // 300 tracks go past what a one-byte index can hold. Each body is 12 bytes: pressure event 3,
  // name event 5, end of track 4.
  std::vector<std::string> bodies(300, "00 D0 10 00 FF 03 01 54 00 FF 2F 00");
  Bytes file = Smf(1, bodies);
  RuleSet settings = MixedRules();  // delcp on
  Scan s = ScanBytes(file, settings);
  ASSERT_EQ(s.table.trackCount, 300);
  EXPECT_TRUE(SameOptions(s.table.OptionsOf(299), settings));
  EXPECT_EQ(s.table.NameOf(299), "T");
  EXPECT_EQ(s.table.LengthBeforeOf(299), 12);

  Conversion c = Convert(file, settings);
  ASSERT_EQ(c.pass2, kPassOk);
  // Dropping the pressure event takes three bytes and leaves 9. Both delta times around it are 0,
  // so the name event keeps its own, and each chunk's length field must now say 9.
  std::vector<std::string> after(300, "00 FF 03 01 54 00 FF 2F 00");
  EXPECT_EQ(Hex(c.final), Hex(Smf(1, after)));
  ASSERT_EQ(c.report.tracks.size(), 300u);
  EXPECT_EQ(c.report.tracks[299].index, 299);
  // 9 * 100 / 12 = 75: the percentage is the size that remains, not the part saved.
  EXPECT_EQ(c.report.tracks[299].percent, std::optional<int32_t>(9 * 100 / 12));
}

}  // namespace
}  // namespace velmora::test
