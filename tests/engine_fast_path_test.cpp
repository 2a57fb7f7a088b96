// Pass 2 takes runs of channel events straight from its buffers, and every
// other event byte by byte; counting savings keeps it on the byte-by-byte
// loop throughout. Both ways must give the same file and the same reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "tests/test_support.h"

namespace velmora::test {
namespace {

struct Pass2 {
  PassResult result;
  Bytes output;
  RecordingReport report;
};

Pass2 RunPass2(const std::string& intermediate, bool byteByByte) {
  ScratchDir dir;
  Settings settings = NoRules();
  TrackTable table;
  Engine engine(settings, table);
  Pass2 run;
  engine.SetReport(&run.report);
  engine.CountSavings(byteByByte);
  run.result = engine.CompactPass(intermediate, dir.File("out.tmp"));
  if (run.result == kPassOk) run.output = ReadFile(dir.File("out.tmp"));
  return run;
}

void ExpectBothWaysAlike(const std::string& intermediate) {
  Pass2 fast = RunPass2(intermediate, false);
  Pass2 slow = RunPass2(intermediate, true);
  ASSERT_EQ(fast.result, slow.result);
  EXPECT_TRUE(fast.output == slow.output) << "outputs differ";
  EXPECT_EQ(fast.report.progress, slow.report.progress);
  ASSERT_EQ(fast.report.tracks.size(), slow.report.tracks.size());
  for (std::size_t i = 0; i < fast.report.tracks.size(); ++i)
    EXPECT_EQ(fast.report.tracks[i].newLength, slow.report.tracks[i].newLength) << "track " << i;
}

// A track of random channel events, markers among them, with delta times
// of one to five bytes, so that events straddle the buffers' edges, merged
// times grow to several bytes and now and then pass what a quantity holds.
Bytes RandomTrack(uint32_t seed, std::size_t size) {
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  Bytes t;
  while (t.size() < size) {
    uint32_t roll = next() % 100;
    uint32_t delta = roll < 60 ? 0 : roll < 85 ? next() % 200 : roll < 98 ? next() % 100000 : 0x0FFFFFF0;
    if (roll == 99) {
      for (int b : {0x80, 0x80, 0x80, 0x80, 0x01}) t.push_back(static_cast<unsigned char>(b));  // five bytes
    } else {
      unsigned char bytes[4];
      int n = 0;
      bytes[n++] = delta & 0x7F;
      while (delta >>= 7) bytes[n++] = 0x80 | (delta & 0x7F);
      while (n) t.push_back(bytes[--n]);
    }
    int c = static_cast<int>(next() % 3);
    int kind = static_cast<int>(next() % 8);
    bool running = next() % 3 == 0 && !t.empty();
    switch (kind) {
      case 0: case 1:  // deletion marker
        t.insert(t.end(), {static_cast<unsigned char>(0xB0 | c), 0x4F, 0x00});
        break;
      case 2:
        if (!running) t.push_back(static_cast<unsigned char>(0x90 | c));
        t.insert(t.end(), {static_cast<unsigned char>(next() % 128), static_cast<unsigned char>(next() % 128)});
        break;
      case 3:
        t.insert(t.end(), {static_cast<unsigned char>(0xB0 | c), static_cast<unsigned char>(next() % 128), 0x40});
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
    ExpectBothWaysAlike(dir.File("mid.tmp"));
  }
}

// What pass 1 makes of every corpus file, by all rules and by none.
TEST(FastPath, EveryCorpusFileAfterPass1) {
  std::filesystem::path corpus(VELMORA_CORPUS_DIR);
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  ScratchDir dir;
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".mid") continue;
    for (const Settings& settings : {AllRules(), NoRules()}) {
      SCOPED_TRACE(entry.path().filename().string());
      TrackTable table;
      Engine engine(settings, table);
      engine.ScanTracks(entry.path().string());
      if (engine.FilterPass(entry.path().string(), dir.File("mid.tmp")) != kPassOk) continue;
      ExpectBothWaysAlike(dir.File("mid.tmp"));
    }
    ++files;
  }
  EXPECT_GT(files, 100);
}

}  // namespace
}  // namespace velmora::test
