// Variable-length quantities, the frame both passes share (header chunk,
// MacBinary header, results and failedPath), progress and the messages.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/passes.h"
#include "platform/engine_files.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

// Brings hand-written hex into the spacing that Hex produces, so that the two texts can be
// compared directly.
std::string Norm(const std::string& hex) { return Hex(FromHex(hex)); }

// The first argument is a copy, so the caller's bytes stay as they were and can serve as the
// expected output afterwards.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

enum class Which { kFilter, kCompact };

struct PassRun {
  PassResult result = kPassOk;
  Bytes out;
  std::string failedPath;
  RecordingReport report;
};

// Runs a single pass from file to file. Output, failedPath and report are copied into the result
// because the engine and the scratch folder are local to this function.
PassRun RunPass(Which which, const Bytes& input, const RuleSet& settings) {
  ScratchDir dir;
  std::string in = dir.File("in.mid"), out = dir.File("out.tmp");
  WriteFile(in, input);
  TrackTable table;
  Engine engine(settings, table);
  PassRun run;
  // Set before the scan as well, yet the exact lists in the Progress tests leave no room for
  // entries from scanning: what they hold comes from the pass alone.
  engine.SetReport(&run.report);
  if (which == Which::kFilter) ScanFile(engine, in);  // the job scans first
  run.result = which == Which::kFilter ? FilterFile(engine, in, out) : CompactFile(engine, in, out);
  run.out = ReadFile(out);
  run.failedPath = engine.failedPath();
  return run;
}

// A body that neither pass changes: statuses all differ, no markers.
const char* kPlainBody = "00 FF 03 02 41 42 00 C0 05 00 90 3C 40 60 80 3C 40 00 FF 2F 00";

// Each byte adds seven bits, and a set high bit says that another byte follows: 81 80 00 is 1 *
// 128 * 128 = 0x4000. The byte 55 behind a quantity shows that reading stops exactly at its end.
TEST(VarLen, ReadVarLenDecodesQuantities) {
  struct Case {
    const char* bytes;
    uint32_t value;
    int nextByte;  // what follows the quantity, -1 at the end
  } cases[] = {
      {"00 55", 0x00, 0x55},       {"7F 55", 0x7F, 0x55},          {"81 00 55", 0x80, 0x55},
      {"C0 00 55", 0x2000, 0x55},  {"FF 7F 55", 0x3FFF, 0x55},     {"81 80 00 55", 0x4000, 0x55},
      {"FF FF FF 7F", 0x0FFFFFFF, -1},
      {"81", 0x01, -1},            // the input ends inside the quantity: the value so far
      {"81 82", 0x82, -1},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string path = dir.File("v.bin");
    WriteFile(path, FromHex(c.bytes));
    InStream in;
    ASSERT_TRUE(OpenIn(&in, path));
    // ReadVarLen expects the first byte already taken from the stream and fetches only the ones
    // after it.
    int first = in.Get();
    EXPECT_EQ(Passes::ReadVarLen(in, first), c.value);
    EXPECT_EQ(in.Get(), c.nextByte);
  }
}

// Memory streams behave the same through any buffer size: a buffer of one
// byte puts an edge between every two reads.
TEST(Streams, MemoryInputSkipsSeeksAndStopsAtAFence) {
  const Bytes data = FromHex("10 11 12 13 4D 54 72 6B 18 19");
  // Buffers of one to three bytes cannot hold the four-byte tag at offset 4 in one piece, so
  // ChunkTagAt has to work across refills.
  for (std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kStreamBuffer}) {
    SCOPED_TRACE("buffer of " + std::to_string(window));
    InStream in;
    in.OpenMemory(data, window);
    ASSERT_TRUE(in.IsOpen());
    EXPECT_EQ(in.Size(), 10);
    EXPECT_EQ(in.Get(), 0x10);
    // Looking for a tag leaves the read position alone: the next Get still returns the byte at
    // offset 1.
    EXPECT_TRUE(in.ChunkTagAt(4));
    EXPECT_FALSE(in.ChunkTagAt(0));
    EXPECT_FALSE(in.ChunkTagAt(8));  // two bytes are no tag
    // The fence is an absolute offset. Bytes 1 and 2 can still be read, then Get returns -1 as it
    // would at the end of the input; AtFence tells the two apart. Once the fence is lifted,
    // reading goes on with byte 3, nothing lost.
    in.SetFence(3);
    EXPECT_EQ(in.Get(), 0x11);
    EXPECT_EQ(in.Get(), 0x12);
    EXPECT_EQ(in.Get(), -1);
    EXPECT_TRUE(in.AtFence());
    in.LiftFence();
    EXPECT_EQ(in.Get(), 0x13);
    in.Skip(4);
    EXPECT_EQ(in.Tell(), 8);
    EXPECT_EQ(in.Get(), 0x18);
    // Skipping 5 from offset 9 would pass the end, so the position stops at the size, 10. The
    // stream stays usable, and seeking back works.
    in.Skip(5);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.AtFence());
    EXPECT_EQ(in.Tell(), 10);
    in.Seek(1);
    EXPECT_EQ(in.Get(), 0x11);
  }
}

TEST(Streams, MemoryOutputOverwritesAndEndsAtTheMark) {
  for (std::size_t window : {std::size_t{1}, std::size_t{2}, std::size_t{3}, kStreamBuffer}) {
    SCOPED_TRACE("buffer of " + std::to_string(window));
    Bytes bytes = {0xEE};  // emptied on opening
    OutStream out;
    out.OpenMemory(&bytes, window);
    for (int i = 0; i < 10; ++i) out.Put(i);
    // Offset 2 becomes AA, then Back(1) returns to it and BB takes its place. Moving back never
    // shortens the output, so the seek to 10 can append an eleventh byte.
    out.Seek(2);
    out.Put(0xAA);
    out.Back(1);
    out.Put(0xBB);
    out.Seek(10);
    out.Put(0x10);
    EXPECT_EQ(out.Tell(), 11);
    out.Seek(6);
    // The mark fixes the length at 6 wherever the position goes afterwards. The later write at
    // offset 0 changes a byte but not the length, which leaves six bytes after Close.
    out.MarkEnd();  // what stands behind is cut off
    out.Seek(0);
    out.Put(0xCC);
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(Hex(bytes), "CC 01 BB 03 04 05");
  }
}

// Streams hand over to a pass, which closes them; one that did not open
// gives the pass's result for it, with the name it was opened on.
TEST(Streams, PassesTakeStreamsThatFailedToOpen) {
  ScratchDir dir;
  const Bytes smf = Smf(0, {"00 90 3C 40 00 FF 2F 00"});
  TrackTable table;
  const RuleSet settings = NoRules();
  Engine engine(settings, table);
  InStream missing;
  EXPECT_FALSE(OpenIn(&missing, dir.File("missing.mid")));
  EXPECT_EQ(engine.ScanTracks(missing), kCannotOpenInput);
  OutStream unused;
  // The input is checked before the output, so an output stream that was never opened does not
  // matter here.
  EXPECT_EQ(engine.FilterPass(missing, unused), kCannotOpenInput);
  EXPECT_EQ(engine.failedPath(), dir.File("missing.mid"));

  InStream in;
  in.OpenMemory(smf);
  OutStream nowhere;
  EXPECT_FALSE(OpenOut(&nowhere, dir.File("no-such-folder/out.tmp")));
  EXPECT_EQ(engine.CompactPass(in, nowhere), kCannotCreateOutput);
  EXPECT_EQ(engine.failedPath(), dir.File("no-such-folder/out.tmp"));
  // A pass closes the input even when it fails because of the output, which is why the same stream
  // can be opened again below.
  EXPECT_FALSE(in.IsOpen());

  Bytes out;
  OutStream sink;
  in.OpenMemory(smf);
  sink.OpenMemory(&out);
  EXPECT_EQ(engine.FilterPass(in, sink), kPassOk);
  EXPECT_FALSE(in.IsOpen());
  EXPECT_FALSE(sink.IsOpen());
  EXPECT_EQ(Hex(out), Hex(smf));
}

TEST(VarLen, CopyVarLenCopiesDeltaTimesAndLengthsUnchanged) {
  // Four-byte and padded delta times and a two-byte meta length go through
  // pass 1 byte for byte, and the length's value decides how much is copied.
  std::string text128;
  for (int i = 0; i < 128; ++i) text128 += " 41";
  // 80 80 00 is a zero written in three bytes; decoding and encoding it again would shrink it to
  // one. Neighbouring events differ in status, so no resent status can disturb the comparison.
  Bytes source = Smf(0, {"FF FF FF 7F 90 3C 40 80 80 00 80 3C 40 00 FF 01 81 00" + text128 +
                         " 00 C0 05 00 FF 2F 00"});
  PassRun run = RunPass(Which::kFilter, source, NoRules());
  EXPECT_EQ(run.result, kPassOk);
  EXPECT_EQ(Hex(run.out), Hex(source));
}

TEST(VarLen, WriteVarLenWritesTheShortestForm) {
  // Pass 2 writes the sum of a marker's delta time and the next event's with
  // WriteVarLen.
  struct Case {
    const char* markerDelta;
    const char* eventDelta;
    const char* merged;
  } cases[] = {
      {"7E", "01", "7F"},
      {"7F", "01", "81 00"},
      {"FF 7F", "01", "81 80 00"},
      {"FF FF FF 7E", "01", "FF FF FF 7F"},
      {"01", "80 80 01", "02"},  // a padded delta time shrinks
      {"81 00", "80 00", "81 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.merged);
    // The events around the marker have different statuses, 90 and 80, so both are kept and the
    // delta time is the only thing that can differ.
    Bytes in = Smf(0, {std::string("00 90 3C 40 ") + c.markerDelta + " B0 4F 00 " + c.eventDelta +
                       " 80 3C 40 00 FF 2F 00"});
    PassRun run = RunPass(Which::kCompact, in, NoRules());
    EXPECT_EQ(run.result, kPassOk);
    EXPECT_EQ(Hex(run.out), Hex(Smf(0, {std::string("00 90 3C 40 ") + c.merged + " 80 3C 40 00 FF 2F 00"})));
  }
}

TEST(VarLen, WriteVarLenOfZeroIsOneByte) {
  // A track cut off by the end of the input gets an end-of-track event with
  // delta time 0.
  Bytes in = Smf(0, {"00 90 3C 40"});
  PassRun run = RunPass(Which::kCompact, in, NoRules());
  EXPECT_EQ(run.result, kPassOk);
  EXPECT_EQ(Hex(run.out), Hex(Smf(0, {"00 90 3C 40 00 FF 2F 00"})));
}

TEST(PassFrame, MacBinaryHeaderIsKeptOrLeftOutByMac) {
  // The mac rule decides only whether pass 1 carries the MacBinary header into the intermediate
  // file. Pass 2 leaves the header out in either case, so the final bytes equal the bare file each
  // time.
  Bytes smf = Smf(0, {kPlainBody});
  Bytes withHeader = WithMacBinaryHeader(smf);
  RuleSet keep = NoRules();
  keep.Set(Rule::kMac, false);
  RuleSet drop = NoRules();
  drop.Set(Rule::kMac, true);
  RuleSet other = NoRules();
  other.Set(Rule::kMac, false);  // only -1 leaves the header out

  Conversion kept = Convert(withHeader, keep);
  EXPECT_EQ(kept.pass1, kPassOk);
  EXPECT_EQ(Hex(kept.intermediate), Hex(withHeader));
  EXPECT_EQ(Hex(kept.final), Hex(smf));

  Conversion keptToo = Convert(withHeader, other);
  EXPECT_EQ(Hex(keptToo.intermediate), Hex(withHeader));
  EXPECT_EQ(Hex(keptToo.final), Hex(smf));

  Conversion dropped = Convert(withHeader, drop);
  EXPECT_EQ(dropped.pass1, kPassOk);
  EXPECT_EQ(Hex(dropped.intermediate), Hex(smf));
  EXPECT_EQ(Hex(dropped.final), Hex(smf));

  // Without a header, mac changes nothing.
  EXPECT_EQ(Hex(Convert(smf, keep).intermediate), Hex(smf));
  EXPECT_EQ(Hex(Convert(smf, drop).intermediate), Hex(smf));
}

TEST(PassFrame, InputsThatAreNotStandardMidiFilesGiveThree) {
  // With a MacBinary header the M of the header chunk is expected at offset 128, right behind it;
  // here an X stands there.
  Bytes noMAt128 = WithMacBinaryHeader(FromHex("58 54 68 64 00 00 00 06 00 00 00 01 01 E0"));
  struct Case {
    const char* name;
    Bytes input;
  } cases[] = {
      {"M without Thd", FromHex("4D 54 68 65 00 00 00 06 00 00 00 01 01 E0")},
      {"empty file", Bytes{}},
      {"one byte M", FromHex("4D")},
      {"no M at 128", noMAt128},
      {"MacBinary header only", MacBinaryHeader()},
      {"header length 5", FromHex("4D 54 68 64 00 00 00 05 00 00 00 01 01 4D 54 72 6B 00 00 00 04 00 FF 2F 00")},
      {"first chunk no chunk", FromHex("4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 54 72 01 00 00 00 04 00 FF 2F 00")},
      {"foreign chunks and no track chunk", FromHex("4D 54 68 64 00 00 00 06 00 00 00 01 01 E0 4D 58 72 6B 00 00 00 04 00 FF 2F 00")},
  };
  for (const Case& c : cases) {
    // Both passes read the frame themselves and run here without a scan before them, so neither
    // may count on the other or on the scan to refuse such input.
    for (Which which : {Which::kFilter, Which::kCompact}) {
      SCOPED_TRACE(std::string(c.name) + (which == Which::kFilter ? " pass 1" : " pass 2"));
      ScratchDir dir;
      std::string in = dir.File("in.mid"), out = dir.File("out.tmp");
      WriteFile(in, c.input);
      TrackTable table;
      const RuleSet settings = NoRules();
      Engine engine(settings, table);
      PassResult r = which == Which::kFilter ? FilterFile(engine, in, out) : CompactFile(engine, in, out);
      EXPECT_EQ(r, kNotSmf);
      EXPECT_EQ(engine.failedPath(), in);
      // A pass may already have written something when it gives up, but no more than the 128 bytes
      // of a MacBinary header and one byte after it.
      EXPECT_LE(ReadFile(out).size(), 129u);
    }
  }
}

TEST(PassFrame, MissingInputGivesTwoAndCreatesNothing) {
  for (Which which : {Which::kFilter, Which::kCompact}) {
    ScratchDir dir;
    std::string in = dir.File("missing.mid"), out = dir.File("out.tmp");
    TrackTable table;
    const RuleSet settings = NoRules();
    Engine engine(settings, table);
    PassResult r = which == Which::kFilter ? FilterFile(engine, in, out) : CompactFile(engine, in, out);
    EXPECT_EQ(r, kCannotOpenInput);
    EXPECT_EQ(engine.failedPath(), in);
    // The input has to be opened before the output is created, or a mistyped name would leave an
    // empty file behind.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

TEST(PassFrame, OutputThatCannotBeCreatedGivesFour) {
  for (Which which : {Which::kFilter, Which::kCompact}) {
    ScratchDir dir;
    std::string in = dir.File("in.mid"), out = dir.File("no-such-folder/out.tmp");
    WriteFile(in, Smf(0, {kPlainBody}));
    TrackTable table;
    const RuleSet settings = NoRules();
    Engine engine(settings, table);
    PassResult r = which == Which::kFilter ? FilterFile(engine, in, out) : CompactFile(engine, in, out);
    EXPECT_EQ(r, kCannotCreateOutput);
    EXPECT_EQ(engine.failedPath(), out);
  }
}

TEST(PassFrame, WriteErrorOnTheOutputGivesFour) {
  // On Linux this device opens normally and then fails each write with "no space left", an error
  // that a check at opening would miss.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  ScratchDir dir;
  std::string in = dir.File("in.mid");
  WriteFile(in, Smf(0, {kPlainBody}));
  TrackTable table;
  const RuleSet settings = NoRules();
  Engine engine(settings, table);
  EXPECT_EQ(FilterFile(engine, in, "/dev/full"), kCannotCreateOutput);
  EXPECT_EQ(engine.failedPath(), "/dev/full");
}

TEST(PassFrame, FailedPathKeepsItsTextUntilTheNextFailure) {
  ScratchDir dir;
  std::string good = dir.File("good.mid"), bad = dir.File("bad.mid");
  WriteFile(good, Smf(0, {kPlainBody}));
  WriteFile(bad, FromHex("4D 00 00 00"));
  TrackTable table;
  const RuleSet settings = NoRules();
  Engine engine(settings, table);
  EXPECT_EQ(FilterFile(engine, bad, dir.File("a.tmp")), kNotSmf);
  EXPECT_EQ(FilterFile(engine, good, dir.File("b.tmp")), kPassOk);
  // A successful pass does not clear the path, so it says something about the latest run only if
  // that run's result was a failure.
  EXPECT_EQ(engine.failedPath(), bad);
}

TEST(PassFrame, HeaderOnlyGivesTheHeaderAlone) {
  // A header chunk with nothing after it is accepted, whereas a header followed only by broken or
  // foreign chunks gives kNotSmf.
  Bytes header = FromHex("4D 54 68 64 00 00 00 06 00 01 00 00 01 E0");
  Conversion c = Convert(header, AllRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_EQ(c.pass2, kPassOk);
  EXPECT_EQ(Hex(c.intermediate), Hex(header));
  EXPECT_EQ(Hex(c.final), Hex(header));
  EXPECT_TRUE(c.report.tracks.empty());
}

TEST(PassFrame, LongerHeaderChunkIsCopiedWhole) {
  std::string head = "4D 54 68 64 00 00 00 08 00 00 00 01 01 E0 AA BB ";
  Bytes in = FromHex(head + "4D 54 72 6B 00 00 00 0C 00 90 3C 40 10 90 3C 00 00 FF 2F 00");
  Conversion c = Convert(in, NoRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_EQ(Hex(c.intermediate), Hex(in));
  // Pass 2 drops the repeated 90, so the track shrinks from 0C to 0B bytes and its chunk length
  // must be corrected to match.
  EXPECT_EQ(Hex(c.final), Norm(head + "4D 54 72 6B 00 00 00 0B 00 90 3C 40 10 3C 00 00 FF 2F 00"));
}

TEST(PassFrame, TwoFilesJoinedEndAfterTheFirst) {
  Bytes first = Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 90 3C 40 10 90 3C 00 00 FF 2F 00"});
  Bytes second = Smf(0, {"00 90 40 40 00 FF 2F 00"});
  Conversion c = Convert(Cat(first, second), NoRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_EQ(c.pass2, kPassOk);
  EXPECT_EQ(Hex(c.intermediate), Hex(first));
  EXPECT_EQ(Hex(c.final), Hex(Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 90 3C 40 10 3C 00 00 FF 2F 00"})));
  // The joined input holds three track chunks; the report lists two, because the walk ends where
  // the second file's header chunk begins.
  ASSERT_EQ(c.report.tracks.size(), 2u);
}

TEST(PassFrame, TrailingBytesAfterATrackAreDropped) {
  Bytes track = Smf(0, {kPlainBody});
  Conversion c = Convert(Cat(track, FromHex("00 00 00")), NoRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_EQ(Hex(c.intermediate), Hex(track));
  EXPECT_EQ(Hex(c.final), Hex(track));
}

// A track of `count` note-ons of four bytes each, then end of track.
Bytes NoteOns(int count) {
  Bytes body;
  for (int i = 0; i < count; ++i) {
    // Each note-on carries its status, which keeps all of them at four bytes and lets the tests
    // below work out event positions by multiplication.
    Bytes e = {0x00, 0x90, 0x3C, 0x40};
    body.insert(body.end(), e.begin(), e.end());
  }
  Bytes eot = FromHex("00 FF 2F 00");
  body.insert(body.end(), eot.begin(), eot.end());
  return SmfBytes(0, {body});
}

TEST(Progress, PassOneReportsBeforeEvents201And402And603) {
  // 22 bytes of chunk headers and 700 events of 4 bytes: 2,826 bytes, a step
  // of 56. Event k starts at 22 + 4 (k - 1).
  PassRun run = RunPass(Which::kFilter, NoteOns(700), NoRules());
  EXPECT_EQ(run.result, kPassOk);
  // Event 201 starts at 22 + 4 * 200 = 822, and 822 / 56 gives 14; the other two give 29 and 43.
  // The next report would fall on event 804, but the track has only 701.
  EXPECT_EQ(run.report.progress, (std::vector<int>{822 / 56, 1626 / 56, 2430 / 56}));
}

TEST(Progress, PassTwoReportsEvery101stEventFromFifty) {
  PassRun run = RunPass(Which::kCompact, NoteOns(700), NoRules());
  EXPECT_EQ(run.result, kPassOk);
  std::vector<int> expected;
  // Pass 2 adds 50 to the same quotient: event 101 starts at 422, so 422 / 56 + 50 gives 57, and
  // event 606 gives 93. A seventh report would need event 707.
  for (int k : {101, 202, 303, 404, 505, 606}) expected.push_back((22 + 4 * (k - 1)) / 56 + 50);
  EXPECT_EQ(run.report.progress, expected);
}

TEST(Progress, ValueCanExceedTheNominalRange) {
  // 1,049 bytes, a step of 20: one exclusive event of 222 bytes and 199
  // note-ons bring event 201 to position 1,040, which reports 52; pass 2
  // reports before its events 101 (position 640) and 202 (position 1,045).
  std::string sysex = "00 F0 81 5A";
  for (int i = 0; i < 217; ++i) sysex += " 11";
  sysex += " F7";
  std::string body = sysex;
  for (int i = 0; i < 199; ++i) body += " 00 90 3C 40";
  // The two-byte delta time makes this note-off five bytes long, which moves the end-of-track
  // event, number 202, to position 1,045.
  body += " 81 00 80 3C 40 00 FF 2F 00";
  Bytes in = Smf(0, {body});
  // The expected values hold for this size only: 1,049 / 50 rounds down to 20, and that rounding
  // is what lets 1,045 / 20 + 50 reach 102.
  ASSERT_EQ(in.size(), 1049u);
  Conversion c = Convert(in, NoRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_EQ(c.report.progress, (std::vector<int>{52, 82, 102}));
}

TEST(Progress, SmallFileGetsNoReport) {
  Bytes in = Smf(0, {"00 90 3C 40 00 3E 40 00 40 40 10 80 3C 40 00 3E 40 00 FF 2F 00"});
  // A fiftieth of 49 bytes rounds down to 0, which could not serve as a divisor. The track has
  // just six events, well short of the first report in either pass.
  in.resize(49, 0);  // padding after the track is never read
  Conversion c = Convert(in, AllRules());
  EXPECT_EQ(c.pass1, kPassOk);
  EXPECT_TRUE(c.report.progress.empty());
}

}  // namespace
}  // namespace velmora::test
