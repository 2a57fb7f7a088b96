// Both passes take runs of channel events straight from their buffers, and
// every other event byte by byte; EventByEvent keeps them on the
// byte-by-byte loop throughout. Both ways must give the same file, the same
// reports and the same savings.
#include <atomic>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/engine_files.h"
#include "tests/corpus.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

struct Pass2 {
  PassResult result;
  Bytes output;
  RecordingReport report;
  Savings savings;
};

void ExpectSavingsAlike(const Savings& fast, const Savings& slow) {
  for (int line = 0; line < static_cast<int>(Saving::kCount); ++line)
    EXPECT_EQ(fast.bytes[line], slow.bytes[line]) << "savings line " << line;
}

Pass2 RunPass2(const std::string& intermediate, bool byteByByte) {
  ScratchDir dir;
  RuleSet settings = NoRules();
  TrackTable table;
  Engine engine(settings, table);
  Pass2 run;
  engine.SetReport(&run.report);
  engine.EventByEvent(byteByByte);
  run.result = CompactFile(engine, intermediate, dir.File("out.tmp"));
  if (run.result == kPassOk) run.output = ReadFile(dir.File("out.tmp"));
  run.savings = engine.savings();
  return run;
}

void ExpectPass2BothWaysAlike(const std::string& intermediate) {
  Pass2 fast = RunPass2(intermediate, false);
  Pass2 slow = RunPass2(intermediate, true);
  ASSERT_EQ(fast.result, slow.result);
  EXPECT_TRUE(fast.output == slow.output) << "outputs differ";
  EXPECT_EQ(fast.report.progress, slow.report.progress);
  ASSERT_EQ(fast.report.tracks.size(), slow.report.tracks.size());
  for (std::size_t i = 0; i < fast.report.tracks.size(); ++i)
    EXPECT_EQ(fast.report.tracks[i].newLength, slow.report.tracks[i].newLength) << "track " << i;
  ExpectSavingsAlike(fast.savings, slow.savings);
}

// The random numbers of the generated tracks, from a seed.
struct XorShift {
  uint32_t state;
  uint32_t operator()() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

// A delta time in its shortest form, or a value of 1 in five bytes (no
// valid SMF has one).
void AppendDelta(Bytes& t, uint32_t delta, bool fiveBytes) {
  if (fiveBytes) {
    t.insert(t.end(), {0x80, 0x80, 0x80, 0x80, 0x01});
    return;
  }
  unsigned char bytes[4];
  int n = 0;
  bytes[n++] = delta & 0x7F;
  while (delta >>= 7) bytes[n++] = 0x80 | (delta & 0x7F);
  while (n) t.push_back(bytes[--n]);
}

// A track of random channel events, markers among them, with delta times
// of one to five bytes, so that events straddle the buffers' edges, merged
// times grow to several bytes and now and then pass what a quantity holds.
Bytes RandomTrack(uint32_t seed, std::size_t size) {
  XorShift next{seed};
  Bytes t;
  while (t.size() < size) {
    uint32_t roll = next() % 100;
    uint32_t delta = roll < 60 ? 0 : roll < 85 ? next() % 200 : roll < 98 ? next() % 100000 : 0x0FFFFFF0;
    AppendDelta(t, delta, roll == 99);
    int c = static_cast<int>(next() % 3);
    int kind = static_cast<int>(next() % 8);
    bool running = next() % 3 == 0 && !t.empty();
    switch (kind) {
      case 0:
      case 1:  // deletion marker
        t.insert(t.end(), {static_cast<unsigned char>(0xB0 | c), 0x4F, 0x00});
        break;
      case 2:
        if (!running) t.push_back(static_cast<unsigned char>(0x90 | c));
        t.insert(t.end(),
                 {static_cast<unsigned char>(next() % 128), static_cast<unsigned char>(next() % 128)});
        break;
      case 3:
        t.insert(t.end(),
                 {static_cast<unsigned char>(0xB0 | c), static_cast<unsigned char>(next() % 128), 0x40});
        break;
      case 4:
        t.insert(t.end(), {static_cast<unsigned char>(0xD0 | c), static_cast<unsigned char>(next() % 128)});
        break;
      case 5:
        t.insert(t.end(), {static_cast<unsigned char>(0xE0 | c), 0x00, 0x40});
        break;
      case 6:  // a data byte of 80 or above
        t.insert(t.end(), {static_cast<unsigned char>(0x90 | c), 0x85, 0x40});
        break;
      default:
        t.insert(t.end(), {0xFF, 0x01, 0x02, 0x61, 0x62});
        break;
    }
  }
  t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
  return t;
}

TEST(FastPath, RandomTracksAcrossBufferEdges) {
  ScratchDir dir;
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    WriteFile(dir.File("mid.tmp"), SmfBytes(1, {RandomTrack(seed, 150000), RandomTrack(seed + 10, 90000)}));
    ExpectPass2BothWaysAlike(dir.File("mid.tmp"));
  }
}

struct Pass1 {
  PassResult result;
  Bytes output;
  RecordingReport report;
  Savings savings;
};

Pass1 RunPass1(const std::string& source, const RuleSet& settings, bool byteByByte) {
  ScratchDir dir;
  TrackTable table;
  Engine engine(settings, table);
  Pass1 run;
  ScanFile(engine, source);
  engine.SetReport(&run.report);
  engine.EventByEvent(byteByByte);
  run.result = FilterFile(engine, source, dir.File("mid.tmp"));
  if (run.result == kPassOk) run.output = ReadFile(dir.File("mid.tmp"));
  run.savings = engine.savings();
  return run;
}

void ExpectPass1BothWaysAlike(const std::string& source, const RuleSet& settings) {
  Pass1 fast = RunPass1(source, settings, false);
  Pass1 slow = RunPass1(source, settings, true);
  ASSERT_EQ(fast.result, slow.result);
  EXPECT_TRUE(fast.output == slow.output) << "outputs differ";
  EXPECT_EQ(fast.report.progress, slow.report.progress);
  ExpectSavingsAlike(fast.savings, slow.savings);
}

// RuleSet with just the given rules on.
RuleSet Only(std::initializer_list<Rule> rules) {
  RuleSet settings = NoRules();
  for (Rule rule : rules) settings.Set(rule, true);
  return settings;
}

// A source track of what the rules act on, on three channels: notes struck
// again while the pedal holds them, pedals going up over held notes,
// silences with controllers and pitch bend to hold back and restore,
// repeated values, pressure, parameter numbers and data entry, controller
// 79, controller 121 and system resets, running status (also after meta
// events), bad data bytes and delta times of one to five bytes. Channels
// from `firstChannel` on.
Bytes RandomSourceTrack(uint32_t seed, std::size_t size, unsigned char firstChannel = 0) {
  XorShift next{seed};
  auto below = [&next](uint32_t n) { return static_cast<unsigned char>(next() % n); };
  Bytes t;
  unsigned char running = 0;  // the channel status a running status repeats
  while (t.size() < size) {
    uint32_t roll = below(100);
    uint32_t delta = roll < 70 ? 0 : roll < 95 ? below(200) : roll < 99 ? next() % 100000 : 0x0FFFFFF0;
    AppendDelta(t, delta, roll == 99 && below(2));
    unsigned char c = static_cast<unsigned char>(firstChannel + below(3));
    unsigned char key = static_cast<unsigned char>(60 + below(6));
    uint32_t kind = below(100);
    Bytes event;
    if (kind < 25) {
      event = {static_cast<unsigned char>(0x90 | c), key, static_cast<unsigned char>(1 + below(127))};
    } else if (kind < 40) {
      event = {static_cast<unsigned char>(0x80 | c), key, static_cast<unsigned char>(below(2) ? 0x40 : 0x00)};
    } else if (kind < 50) {
      event = {static_cast<unsigned char>(0x90 | c), key, 0x00};
    } else if (kind < 60) {
      event = {static_cast<unsigned char>(0xB0 | c), 0x40,
               static_cast<unsigned char>(below(2) ? 0x7F : 0x00)};
    } else if (kind < 72) {
      const unsigned char controllers[] = {1, 7, 7, 11, 10, 0, 32, 121};
      event = {static_cast<unsigned char>(0xB0 | c), controllers[below(8)],
               static_cast<unsigned char>(below(3))};
    } else if (kind < 80) {
      event = {static_cast<unsigned char>(0xE0 | c), below(2), 0x40};
    } else if (kind < 84) {
      event = {static_cast<unsigned char>(0xD0 | c), below(3)};
    } else if (kind < 87) {
      event = {static_cast<unsigned char>(0xA0 | c), key, below(3)};
    } else if (kind < 89) {
      event = {static_cast<unsigned char>(0xC0 | c), below(128)};
    } else if (kind < 92) {
      const unsigned char numbers[] = {6, 6, 98, 99, 100, 101, 79};
      event = {static_cast<unsigned char>(0xB0 | c), numbers[below(7)], below(2)};
    } else if (kind < 94) {
      event = {0xFF, 0x01, 0x02, 0x61, 0x62};
    } else if (kind < 95) {
      if (below(4)) {
        event = {0xF0, 0x03, 0x7E, 0x7F, 0xF7};
      } else {
        event = {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};  // GM System On
      }
    } else if (kind < 96) {
      event = {static_cast<unsigned char>(0x90 | c), 0x85, 0x40};
    } else {
      event = {static_cast<unsigned char>(0xC0 | c), 0x90};  // a status where a data byte belongs
    }
    // Running status where the event repeats the status before it.
    if (event[0] == running && below(3) == 0) {
      event.erase(event.begin());
    } else if (event[0] < 0xF0) {
      running = event[0];
    }
    t.insert(t.end(), event.begin(), event.end());
  }
  t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
  return t;
}

TEST(FastPath, Pass1RandomTracksByEachRuleSet) {
  ScratchDir dir;
  const RuleSet ruleSets[] = {
      AllRules(),
      NoRules(),
      Only({Rule::kP}),
      Only({Rule::kInnoteoff}),
      Only({Rule::kDelmulti, Rule::kDelnoteoff}),
      Only({Rule::kP, Rule::kInnoteoff, Rule::kDelcp, Rule::kDelkp}),
  };
  for (uint32_t seed : {1u, 2u, 3u}) {
    WriteFile(dir.File("in.mid"),
              SmfBytes(1, {RandomSourceTrack(seed, 120000), RandomSourceTrack(seed + 10, 70000),
                           RandomSourceTrack(seed + 20, 50000, 3)}));
    for (std::size_t i = 0; i < std::size(ruleSets); ++i) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", rule set " + std::to_string(i));
      ExpectPass1BothWaysAlike(dir.File("in.mid"), ruleSets[i]);
    }
  }
}

// Tracks that lead the rules to the edges of what a run over the buffers
// takes itself, each followed by enough events that the run reaches them.
TEST(FastPath, Pass1RuleEdgesBothWays) {
  auto repeat = [](const std::string& events, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += events;
    return all;
  };
  const std::string tail = repeat(" 00 C0 01", 20) + " 00 FF 2F 00";
  std::string distinctNotes;  // a note on each of the 128 keys
  char e[32];
  for (int k = 0; k < 128; ++k) {
    std::snprintf(e, sizeof e, " 00 90 %02X 40 00 80 %02X 40", k, k);
    distinctNotes += e;
  }
  const struct {
    const char* name;
    std::string body;
  } cases[] = {
      // One key sounding 128 times: its note-offs fill the table and the
      // pedal stays in the output; the key struck again takes every held
      // note-off, and the kept pedal must still go up.
      {"kept pedal let go with the table emptied", " 00 B0 40 7F" + repeat(" 00 90 3C 40", 128) +
                                                       repeat(" 00 80 3C 40", 128) +
                                                       " 00 90 3C 40 00 B0 40 00 00 80 3C 40"},
      {"kept pedal let go with held note-offs", " 00 B0 40 7F" + distinctNotes + " 00 B0 40 00"},
      {"parameter numbers and data entry",
       " 00 B0 63 01 00 62 08 00 06 40 00 06 40 00 26 10 00 26 10 00 65 7F 00 64 7F 00 06 40 00 06 40"},
      {"controller 79 copied, repeated and held back",
       " 00 B0 4F 05 00 07 64 00 4F 05 00 90 3C 40 00 80 3C 40 00 B0 4F 06 00 90 3C 40"},
      {"a silence over held-back values ends",
       " 00 B0 07 64 00 E0 00 40 00 B0 0A 20 00 90 3C 40 00 80 3C 40"},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("in.mid"), Smf(0, {c.body + tail}));
    for (const RuleSet& settings : {AllRules(), Only({Rule::kP}), Only({Rule::kDelmulti, Rule::kInnoteoff})})
      ExpectPass1BothWaysAlike(dir.File("in.mid"), settings);
  }
}

// The scan steps over runs of channel events in its buffer: it must still
// measure every track and find every name, wherever the buffer ends.
TEST(FastPath, ScanMeasuresTracksAcrossBufferEdges) {
  ScratchDir dir;
  std::vector<Bytes> tracks;
  for (uint32_t seed : {4u, 5u, 6u, 7u}) {
    Bytes body = {0x00, 0xFF, 0x03, 0x02, 'T', static_cast<unsigned char>('0' + seed)};
    Bytes events = RandomSourceTrack(seed, 50000 + 7919 * seed);
    body.insert(body.end(), events.begin(), events.end());
    tracks.push_back(body);
  }
  WriteFile(dir.File("in.mid"), SmfBytes(1, tracks));
  RuleSet settings = NoRules();
  TrackTable table;
  Engine engine(settings, table);
  ASSERT_EQ(ScanFile(engine, dir.File("in.mid")), kScanOk);
  ASSERT_EQ(table.trackCount, 4);
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(table.LengthBeforeOf(t), static_cast<int32_t>(tracks[t].size())) << "track " << t;
    EXPECT_EQ(table.trackName[t], "T" + std::to_string(4 + t));
  }
}

// Every corpus file through pass 1, and what pass 1 makes of it through pass
// 2, by all rules and by none.
TEST(FastPath, EveryCorpusFile) {
  std::filesystem::path corpus(VELMORA_CORPUS_DIR);
  VELMORA_NEED_CORPUS(corpus);
  ScratchDir dir;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".mid") continue;
    for (const RuleSet& settings : {AllRules(), NoRules()}) {
      SCOPED_TRACE(entry.path().filename().string());
      ExpectPass1BothWaysAlike(entry.path().string(), settings);
      TrackTable table;
      Engine engine(settings, table);
      ScanFile(engine, entry.path().string());
      if (FilterFile(engine, entry.path().string(), dir.File("mid.tmp")) != kPassOk) continue;
      ExpectPass2BothWaysAlike(dir.File("mid.tmp"));
    }
    ++files;
  }
  EXPECT_GT(files, 100);
}

}  // namespace

namespace {

// Scratch files in memory, counting those alive.
struct MemoryScratch : ScratchFiles {
  struct File : ScratchFile {
    explicit File(std::atomic<int>* live) : live(live) { ++*live; }
    ~File() override { --*live; }
    bool WriteAt(int64_t pos, const unsigned char* from, std::size_t count) override {
      if (bytes.size() < pos + count) bytes.resize(pos + count);
      std::copy(from, from + count, bytes.begin() + pos);
      return true;
    }
    std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override {
      count = std::min<std::size_t>(count, bytes.size() - std::min<std::size_t>(pos, bytes.size()));
      std::copy(bytes.begin() + pos, bytes.begin() + pos + count, to);
      return count;
    }
    std::atomic<int>* live;
    Bytes bytes;
  };
  std::unique_ptr<ScratchFile> Make() override {
    ++made;
    return std::make_unique<File>(&live);
  }
  const std::string& name() const override { return folder; }
  std::atomic<int> live{0};
  std::atomic<int> made{0};
  std::string folder = "scratch/";
};

struct AtOnce {
  PassResult result = kPassOk;
  Bytes final;
  RecordingReport report;
  Savings savings;
};

// The scan, then both passes at once on `workers`, in memory.
AtOnce ConvertAtOnce(const Bytes& input, const RuleSet& settings, int workers, std::size_t bound,
                     MemoryScratch* scratch, EngineReport* report = nullptr) {
  AtOnce run;  // before the engine: a stream the engine still holds writes into run.final as it ends
  TrackTable table;
  Engine engine(settings, table);
  InStream scan, in;
  scan.OpenMemory(input);
  engine.ScanTracks(scan);
  engine.SetReport(report ? report : &run.report);
  in.OpenMemory(input);
  OutStream out;
  out.OpenMemory(&run.final);
  // Each worker's store holds a third of its share.
  run.result = engine.Convert(in, out, {workers, 3 * bound * workers, scratch});
  run.savings = engine.savings();
  return run;
}

// What the passes one after the other give, and what their savings are.
void ExpectAsThePasses(const Bytes& input, const RuleSet& settings, int workers, std::size_t bound) {
  SCOPED_TRACE("workers " + std::to_string(workers) + ", bound " + std::to_string(bound));
  Conversion passes = Convert(input, settings);
  TrackTable table;
  Engine sequential(settings, table);
  {
    InStream scan, in, mid;
    OutStream out, fin;
    Bytes intermediate, final;
    scan.OpenMemory(input);
    sequential.ScanTracks(scan);
    in.OpenMemory(input);
    out.OpenMemory(&intermediate);
    sequential.FilterPass(in, out);
    mid.OpenMemory(intermediate);
    fin.OpenMemory(&final);
    if (passes.pass1 == kPassOk) sequential.CompactPass(mid, fin);
  }
  MemoryScratch scratch;
  AtOnce run = ConvertAtOnce(input, settings, workers, bound, &scratch);
  EXPECT_EQ(run.result, passes.pass1 == kPassOk ? passes.pass2 : passes.pass1);
  if (passes.pass1 != kPassOk) return;
  EXPECT_EQ(run.final, passes.final);
  ASSERT_EQ(run.report.tracks.size(), passes.report.tracks.size());
  for (std::size_t t = 0; t < run.report.tracks.size(); ++t) {
    EXPECT_EQ(run.report.tracks[t].index, passes.report.tracks[t].index);
    EXPECT_EQ(run.report.tracks[t].newLength, passes.report.tracks[t].newLength);
    EXPECT_EQ(run.report.tracks[t].percent, passes.report.tracks[t].percent);
  }
  ExpectSavingsAlike(run.savings, sequential.savings());
  EXPECT_EQ(scratch.live, 0) << "every scratch file goes with its track";
}

// A random track that ends at its end-of-track event, where its chunk
// ends (the random events now and then read on past it): from the first
// seed from `*seed` on that gives one.
Bytes SoundTrack(uint32_t* seed, std::size_t size) {
  for (;; ++*seed) {
    Bytes body = RandomSourceTrack(*seed, size);
    TrackTable table;
    const RuleSet none = NoRules();
    Engine engine(none, table);
    InStream scan;
    const Bytes file = SmfBytes(0, {body});
    scan.OpenMemory(file);
    engine.ScanTracks(scan);
    if (table.chunksTrusted) return body;
  }
}

std::vector<Bytes> SoundTracks(uint32_t seed, int count, std::size_t size, std::size_t more) {
  std::vector<Bytes> tracks;
  for (int t = 0; t < count; ++t, ++seed) tracks.push_back(SoundTrack(&seed, size + more * (t % 300)));
  return tracks;
}

// 16 tracks on 12 channels, so that some share one: the rules with a state
// stand aside on those.
Bytes SixteenTracks(uint32_t seed) {
  std::vector<Bytes> tracks;
  for (Bytes body : SoundTracks(seed, 16, 20000, 1000)) {
    const uint32_t t = static_cast<uint32_t>(tracks.size());
    for (std::size_t i = 0; i + 1 < body.size(); ++i)
      if (body[i] >= 0x80 && body[i] < 0xF0) body[i] = static_cast<unsigned char>((body[i] & 0xF0) | (t % 12));
    tracks.push_back(body);
  }
  return SmfBytes(1, tracks);
}

}  // namespace

// The tracks on a pool of workers give the bytes, track reports and savings
// of the two passes one after the other, however many workers and whether
// or not the tracks spill out of memory.
TEST(TrackPool, GivesWhatThePassesGiveInOrder) {
  const Bytes file = SixteenTracks(40);
  for (const RuleSet& settings : {AllRules(), NoRules()}) {
    for (int workers : {2, 3, 8}) {
      for (std::size_t bound : {std::size_t{1}, std::size_t{4096}, std::size_t{1} << 20}) {
        ExpectAsThePasses(file, settings, workers, bound);
        ExpectAsThePasses(WithMacBinaryHeader(file), settings.With(Rule::kMac, workers == 2), workers, bound);
      }
    }
  }
}

TEST(TrackPool, EveryCorpusFile) {
  std::filesystem::path corpus(VELMORA_CORPUS_DIR);
  VELMORA_NEED_CORPUS(corpus);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".mid") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes file = ReadFile(entry.path().string());
    ExpectAsThePasses(file, AllRules(), 4, 1024);
    ExpectAsThePasses(file, RuleSet::All().With(Rule::kP, false), 3, 1 << 20);
    ++files;
  }
  EXPECT_GT(files, 100);
}

namespace {

// The scan's table of `file`.
TrackTable ScanOf(const Bytes& file) {
  TrackTable table;
  const RuleSet all = AllRules();
  Engine engine(all, table);
  InStream scan;
  scan.OpenMemory(file);
  engine.ScanTracks(scan);
  return table;
}

}  // namespace

// A chunk whose length cannot be trusted: the file takes the passes in
// order, with their repairs; so does a file of one track chunk wrongly
// measured, and the pool never sees either.
TEST(TrackPool, ADamagedFileTakesThePassesInOrder) {
  Bytes file = SixteenTracks(50);
  EXPECT_TRUE(ScanOf(file).chunksTrusted);
  Bytes longer = file, cut = file, trailing = file;
  longer[14 + 7] += 3;  // the first track's length says 3 bytes more
  cut.resize(cut.size() - 100);
  trailing.insert(trailing.end(), {0x00, 0x01, 0x02});
  for (const Bytes* damaged : {&longer, &cut, &trailing}) {
    EXPECT_FALSE(ScanOf(*damaged).chunksTrusted);
    ExpectAsThePasses(*damaged, AllRules(), 4, 256);
  }
}

namespace {

// The header chunk and every chunk behind it, each whole.
std::vector<Bytes> ChunksOf(const Bytes& smf) {
  std::vector<Bytes> chunks = {Bytes(smf.begin(), smf.begin() + 14)};
  for (std::size_t p = 14; p + 8 <= smf.size();) {
    std::size_t end = p + 8 + (smf[p + 4] << 24 | smf[p + 5] << 16 | smf[p + 6] << 8 | smf[p + 7]);
    chunks.emplace_back(smf.begin() + p, smf.begin() + std::min(end, smf.size()));
    p = end;
  }
  return chunks;
}

Bytes Joined(const std::vector<Bytes>& chunks) {
  Bytes out;
  for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

}  // namespace

// Foreign chunks before, between and after the tracks stand in the result
// where they stood, byte for byte, on the pool as in the passes; the tracks
// around them convert as they do without them.
TEST(TrackPool, ForeignChunksStandWhereTheyStood) {
  const Bytes plain = SixteenTracks(40);
  const Bytes junk = {'J', 'u', 'n', 'k', 0, 0, 0, 3, 'a', 'b', 'c'};
  const Bytes empty = {'X', 'F', 'I', 'R', 0, 0, 0, 0};
  std::vector<Bytes> chunks = ChunksOf(plain);
  ASSERT_EQ(chunks.size(), 17u);
  // Where each goes: before the chunk at that index of `chunks`.
  const std::vector<std::pair<std::size_t, Bytes>> inserted = {{1, junk}, {4, empty}, {4, junk}, {10, junk}, {17, empty}};
  std::vector<Bytes> withForeign = chunks;
  for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
    withForeign.insert(withForeign.begin() + it->first, it->second);
  const Bytes file = Joined(withForeign);

  const TrackTable table = ScanOf(file);
  EXPECT_TRUE(table.chunksTrusted);
  EXPECT_EQ(table.trackCount, 16);
  ASSERT_EQ(table.foreignChunks.size(), inserted.size());

  for (const RuleSet& settings : {AllRules(), NoRules()}) {
    for (int workers : {2, 8}) ExpectAsThePasses(file, settings, workers, 4096);
    std::vector<Bytes> expected = ChunksOf(Convert(plain, settings).final);
    for (auto it = inserted.rbegin(); it != inserted.rend(); ++it)
      expected.insert(expected.begin() + it->first, it->second);
    EXPECT_TRUE(Convert(file, settings).final == Joined(expected));
  }
}

// A track of more than a few buffers, alone in its file or with a worker
// free for each pass of each track: pass 2 reads behind pass 1 on a thread
// of its own, whatever pass 1 comes back over (markers of held values and
// pedals), and gives what the passes give one after the other.
TEST(TrackPool, ATrackOnTwoThreads) {
  uint32_t seed = 7;
  const Bytes track = SoundTrack(&seed, 600000);
  // A volume held back on a silent channel comes back over its marker when
  // a note sounds there, some hundred kilobytes later.
  Bytes held = {0x00, 0xB1, 0x07, 0x64};
  for (int i = 0; i < 50000; ++i) held.insert(held.end(), {0x00, 0x90, 0x3C, 0x40, 0x01, 0x80, 0x3C, 0x40});
  held.insert(held.end(), {0x00, 0x91, 0x3C, 0x40, 0x01, 0x81, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
  const Bytes tempo = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00};
  const struct {
    Bytes file;
    int workers;
  } cases[] = {{SmfBytes(0, {track}), 2},
               {WithMacBinaryHeader(SmfBytes(1, {track})), 2},
               {SmfBytes(0, {held}), 2},
               {SmfBytes(1, {tempo, track}), 4},
               {SmfBytes(1, {held, tempo, track}), 7}};
  for (const auto& c : cases) {
    for (const RuleSet& settings : {AllRules(), NoRules(), RuleSet::All().With(Rule::kP, false)}) {
      for (std::size_t bound : {std::size_t{1}, std::size_t{1} << 20}) ExpectAsThePasses(c.file, settings, c.workers, bound);
    }
  }
}

TEST(TrackPool, FiveThousandTracks) {
  ExpectAsThePasses(SmfBytes(1, SoundTracks(0, 5000, 40, 1)), AllRules(), 8, 512);
}

// A report that throws (the front end's stop) while the workers run: the
// stop goes on up, the workers end, and no scratch file is left.
TEST(TrackPool, AReportThatThrowsStopsTheWorkers) {
  struct Stop {};
  struct Stopping : RecordingReport {
    void ReportProgress(int position) override {
      RecordingReport::ReportProgress(position);
      if (position >= 10) throw Stop{};
    }
  } stopping;
  MemoryScratch scratch;
  EXPECT_THROW(ConvertAtOnce(SmfBytes(1, SoundTracks(0, 32, 200000, 0)), AllRules(), 4, 4096, &scratch, &stopping), Stop);
  EXPECT_GT(scratch.made, 0);
  EXPECT_EQ(scratch.live, 0);
  for (std::size_t i = 1; i < stopping.progress.size(); ++i) EXPECT_GT(stopping.progress[i], stopping.progress[i - 1]);
}

// The same for tracks whose pass 2 runs on a thread of its own behind pass
// 1, stopped in pass 1 and in pass 2.
TEST(TrackPool, AReportThatThrowsStopsBothPassesOfOneTrack) {
  struct Stop {};
  struct Stopping : RecordingReport {
    explicit Stopping(int at) : at(at) {}
    void ReportProgress(int position) override {
      RecordingReport::ReportProgress(position);
      if (position >= at) throw Stop{};
    }
    int at;
  };
  uint32_t seed = 3;
  const Bytes track = SoundTrack(&seed, 2000000);
  for (int at : {10, 75}) {
    SCOPED_TRACE(at);
    Stopping stopping(at);
    MemoryScratch scratch;
    EXPECT_THROW(ConvertAtOnce(SmfBytes(0, {track}), AllRules(), 2, 4096, &scratch, &stopping), Stop);
    EXPECT_GT(scratch.made, 0);
    EXPECT_EQ(scratch.live, 0);
    EXPECT_GE(stopping.progress.back(), at);
    EXPECT_LT(stopping.progress.back(), 100);
    for (std::size_t i = 1; i < stopping.progress.size(); ++i) EXPECT_GE(stopping.progress[i], stopping.progress[i - 1]);
    // Two tracks, each with a worker for each pass.
    Stopping onPool(at);
    EXPECT_THROW(ConvertAtOnce(SmfBytes(1, {track, track}), AllRules(), 4, 4096, &scratch, &onPool), Stop);
    EXPECT_EQ(scratch.live, 0);
    for (std::size_t i = 1; i < onPool.progress.size(); ++i) EXPECT_GT(onPool.progress[i], onPool.progress[i - 1]);
  }
}
}  // namespace velmora::test
