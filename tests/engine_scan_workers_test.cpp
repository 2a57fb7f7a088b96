// The scan on several workers: the same table as the scan in file order,
// for every file, and the track chunks walked on more than one thread only
// where they stand as their headers declare.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/engine_files.h"
#include "tests/corpus.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

void ExpectSameTable(const TrackTable& a, const TrackTable& b) {
  EXPECT_EQ(a.trackCount, b.trackCount);
  EXPECT_EQ(a.firstTrack, b.firstTrack);
  EXPECT_EQ(a.trackName, b.trackName);
  EXPECT_EQ(a.lengthBefore, b.lengthBefore);
  EXPECT_EQ(a.options, b.options);
  EXPECT_EQ(a.lengthFieldPos, b.lengthFieldPos);
  EXPECT_EQ(a.chunksTrusted, b.chunksTrusted);
  EXPECT_EQ(a.sharedChannels, b.sharedChannels);
  EXPECT_EQ(a.trackChannels, b.trackChannels);
  ASSERT_EQ(a.systemResets.size(), b.systemResets.size());
  for (std::size_t i = 0; i < a.systemResets.size(); ++i) {
    EXPECT_EQ(a.systemResets[i].tick, b.systemResets[i].tick) << "reset " << i;
    EXPECT_EQ(a.systemResets[i].track, b.systemResets[i].track) << "reset " << i;
    EXPECT_EQ(a.systemResets[i].end, b.systemResets[i].end) << "reset " << i;
  }
  ASSERT_EQ(a.foreignChunks.size(), b.foreignChunks.size());
  for (std::size_t i = 0; i < a.foreignChunks.size(); ++i) {
    EXPECT_EQ(a.foreignChunks[i].start, b.foreignChunks[i].start) << "chunk " << i;
    EXPECT_EQ(a.foreignChunks[i].size, b.foreignChunks[i].size) << "chunk " << i;
    EXPECT_EQ(a.foreignChunks[i].beforeTrack, b.foreignChunks[i].beforeTrack) << "chunk " << i;
  }
  ASSERT_EQ(a.tempoMap.size(), b.tempoMap.size());
  for (std::size_t i = 0; i < a.tempoMap.size(); ++i) {
    EXPECT_EQ(a.tempoMap[i].tick, b.tempoMap[i].tick) << "tempo " << i;
    EXPECT_EQ(a.tempoMap[i].usPerQuarter, b.tempoMap[i].usPerQuarter) << "tempo " << i;
    EXPECT_EQ(a.tempoMap[i].usAt, b.tempoMap[i].usAt) << "tempo " << i;
  }
  EXPECT_EQ(a.division, b.division);
}

// A source that notes the threads it is read on; each read past the header
// waits a little, so that every worker gets its turn.
class WatchedSource : public ByteSource {
 public:
  WatchedSource(const Bytes& bytes, bool slow) : memory_(bytes.data(), bytes.size()), slow_(slow) {}
  std::size_t ReadAt(int64_t pos, unsigned char* to, std::size_t count) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threads_.insert(std::this_thread::get_id());
    }
    if (slow_ && pos > 14) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return memory_.ReadAt(pos, to, count);
  }
  int64_t Size() const override { return memory_.Size(); }
  std::size_t Threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_.size();
  }

 private:
  MemorySource memory_;
  bool slow_;
  std::mutex mutex_;
  std::set<std::thread::id> threads_;
};

struct Scanned {
  TrackTable table;
  PassResult result;
  std::size_t threads;
};

// The scan of `file` on `workers`, through a buffer of `window` bytes.
void ScanOn(const Bytes& file, int workers, Scanned* s, std::size_t window = kStreamBuffer, bool slow = false) {
  const RuleSet settings = AllRules();
  Engine engine(settings, s->table);
  auto source = std::make_shared<WatchedSource>(file, slow);
  InStream in;
  if (window == kStreamBuffer) {
    in.Open(source, "in.mid");
  } else {
    in.OpenMemory(file, window);
  }
  s->result = engine.ScanTracks(in, workers);
  s->threads = source->Threads();
}

// The table of the scan in file order, and that of the scan on `workers`.
void ExpectAlikeOn(const Bytes& file, int workers) {
  SCOPED_TRACE("workers " + std::to_string(workers));
  Scanned inOrder, onWorkers;
  ScanOn(file, 1, &inOrder, 7);  // a small buffer shakes the buffer edges
  ScanOn(file, workers, &onWorkers);
  EXPECT_EQ(onWorkers.result, inOrder.result);
  ExpectSameTable(onWorkers.table, inOrder.table);
}

TEST(ScanOnWorkers, EveryCorpusFileGivesTheTableOfTheScanInOrder) {
  std::filesystem::path corpus(VELMORA_CORPUS_DIR);
  VELMORA_NEED_CORPUS(corpus);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const Bytes file = ReadFile(entry.path().string());
    for (int workers : {2, 5}) ExpectAlikeOn(file, workers);
    ++files;
  }
  EXPECT_GT(files, 100);
}

// `notes` notes on channel 4: before a track's own events, they make the
// file large enough to share (the scan leaves one below some 64 KiB to one
// thread).
std::string Notes(int notes) {
  std::string hex;
  for (int i = 0; i < notes; ++i) hex += "00 93 3C 40 10 3C 00 ";
  return hex;
}

const char* kTrack = "00 FF 03 02 41 42 00 F0 05 7E 7F 09 01 F7 00 C1 05 60 91 3C 40 00 FF 51 03 07 A1 20 "
                     "10 3C 00 00 B2 07 64 00 FF 2F 00";
const char* kSecond = "00 FF 51 03 07 A1 20 00 F0 05 7E 10 09 03 F7 05 92 3C 40 20 82 3C 00 00 FF 2F 00";

// Foreign chunks before, between and after the tracks, and the tracks the
// same (their tempo changes at the same ticks).
Bytes WithForeignChunks(int notes) {
  const Bytes chunk = FromHex("58 46 49 52 00 00 00 03 01 02 03");
  const std::string track = Notes(notes) + kTrack;
  Bytes file = Smf(1, {track});
  file.insert(file.begin() + 14, chunk.begin(), chunk.end());
  Bytes more = Smf(1, {Notes(notes) + kSecond, track});
  for (int i = 0; i < 2; ++i) {
    file.insert(file.end(), chunk.begin(), chunk.end());
    file.insert(file.end(), more.begin() + 14, more.end());
  }
  file.insert(file.end(), chunk.begin(), chunk.end());
  return file;
}

// A byte of the file changed, cut away, or added at `at`.
Bytes Changed(Bytes file, std::size_t at, int to) {
  if (to < 0) file.erase(file.begin() + at);
  else file[at] = static_cast<unsigned char>(to);
  return file;
}
Bytes Inserted(Bytes file, std::size_t at, unsigned char byte) {
  file.insert(file.begin() + at, byte);
  return file;
}

TEST(ScanOnWorkers, FilesWhoseChunksAreNotAsDeclaredGiveTheTableOfTheScanInOrder) {
  const int notes = 3000;
  const Bytes sound = WithForeignChunks(notes);
  const std::size_t firstTrack = 14 + 11;
  const std::size_t length = FromHex(Notes(notes) + kTrack).size();
  const std::size_t lastByte = sound.size() - 1;
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"sound", sound},
      {"a track chunk declared a byte short", Changed(sound, firstTrack + 7, static_cast<int>((length - 1) & 0xFF))},
      {"a track chunk declared a byte long", Changed(sound, firstTrack + 7, static_cast<int>((length + 1) & 0xFF))},
      {"a track chunk declared empty", Changed(Changed(sound, firstTrack + 6, 0), firstTrack + 7, 0)},
      {"a byte between the end-of-track event and the chunk's end",
       Inserted(Changed(sound, firstTrack + 7, static_cast<int>((length + 1) & 0xFF)), firstTrack + 8 + length, 0x00)},
      {"no end-of-track event", Changed(sound, firstTrack + 8 + length - 2, 0x01)},
      {"a foreign chunk whose tag is no text", Changed(sound, 14, 0x01)},
      {"a second header chunk", Changed(Changed(Changed(Changed(sound, 14, 'M'), 15, 'T'), 16, 'h'), 17, 'd')},
      {"a byte behind the last chunk", Inserted(sound, sound.size(), 0x00)},
      {"the last chunk cut short", Changed(sound, lastByte, -1)},
      {"the last chunk cut inside its header", Bytes(sound.begin(), sound.end() - 3 - 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int workers : {2, 3, 8}) ExpectAlikeOn(c.file, workers);
  }
  Scanned s;
  ScanOn(sound, 4, &s);
  EXPECT_TRUE(s.table.chunksTrusted);
  EXPECT_EQ(s.table.foreignChunks.size(), 4u);
  EXPECT_EQ(s.table.tempoMap.size(), 2u);  // at ticks 0 and 60h
  EXPECT_EQ(s.table.systemResets.size(), 5u);
}

// Bytes changed, cut away and added at random, most of them where the hop
// over the headers and the ends of the tracks look.
TEST(ScanOnWorkers, RandomlyDamagedFilesGiveTheTableOfTheScanInOrder) {
  const Bytes sound = WithForeignChunks(3000);
  std::vector<std::size_t> marks;  // chunk headers and the bytes before them
  for (std::size_t i = 0; i + 4 <= sound.size(); ++i) {
    const std::string tag(sound.begin() + i, sound.begin() + i + 4);
    if (tag != "MTrk" && tag != "XFIR") continue;
    for (std::size_t j = i - 3; j < i + 8; ++j) marks.push_back(j);
  }
  uint32_t state = 12345;
  auto next = [&state](uint32_t n) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % n;
  };
  for (int round = 0; round < 3000; ++round) {
    Bytes file = sound;
    for (int change = 1 + next(3); change > 0; --change) {
      const std::size_t at = next(4) ? marks[next(marks.size())] : next(file.size());
      const unsigned char byte = static_cast<unsigned char>(next(3) ? next(256) : file[at] ^ 1);
      switch (next(4)) {
        case 0: file.erase(file.begin() + std::min(at, file.size() - 1)); break;
        case 1: file.insert(file.begin() + std::min(at, file.size()), byte); break;
        default: file[std::min(at, file.size() - 1)] = byte; break;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectAlikeOn(file, 3);
    if (HasFailure()) return;
  }
}

TEST(ScanOnWorkers, TracksAreWalkedOnSeveralThreadsOnlyWhereTheChunksAreAsDeclared) {
  std::vector<std::string> bodies(16, std::string());
  for (int t = 0; t < 16; ++t) {
    for (int i = 0; i < 2000 + 500 * t; ++i) bodies[t] += " 00 90 3C 40 10 3C 00";
    bodies[t] += " 00 FF 2F 00";
  }
  const Bytes sound = Smf(1, bodies);
  Scanned inOrder, onWorkers, damaged;
  ScanOn(sound, 1, &inOrder, kStreamBuffer, true);
  ScanOn(sound, 4, &onWorkers, kStreamBuffer, true);
  EXPECT_EQ(inOrder.threads, 1u);
  EXPECT_GT(onWorkers.threads, 1u);
  ExpectSameTable(onWorkers.table, inOrder.table);
  ScanOn(Inserted(sound, sound.size(), 0x00), 4, &damaged, kStreamBuffer, true);
  EXPECT_EQ(damaged.threads, 1u) << "a byte behind the last chunk: the hop over the headers fails";
  EXPECT_FALSE(damaged.table.chunksTrusted);
}

TEST(ScanOnWorkers, FiveThousandTracks) {
  std::vector<std::string> bodies;
  for (int t = 0; t < 5000; ++t)
    bodies.push_back(t % 7 == 0 ? kTrack : t % 3 == 0 ? kSecond : "00 FF 03 01 54 00 9F 3C 40 00 FF 2F 00");
  const Bytes file = Smf(1, bodies);
  for (int workers : {2, 15}) ExpectAlikeOn(file, workers);
  Scanned s;
  ScanOn(file, 15, &s);
  EXPECT_EQ(s.table.trackCount, 5000);
  EXPECT_TRUE(s.table.chunksTrusted);
}

}  // namespace
}  // namespace velmora::test
