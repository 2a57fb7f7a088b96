// RIFF RMID containers: the SMF in the data chunk converts as a file of its
// own, and the result is the same container around the new SMF.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/engine_files.h"
#include "tests/test_support.h"
#include "verify/note_count.h"
#include "verify/verify.h"

namespace velmora::test {
namespace {

struct Chunk {
  std::string type;
  Bytes data;
  bool pad = true;  // a pad byte behind odd-sized data, as RIFF asks
};

void PutLittle(Bytes* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

Bytes Riff(const std::string& form, const std::vector<Chunk>& chunks) {
  Bytes body(form.begin(), form.end());
  for (const Chunk& c : chunks) {
    body.insert(body.end(), c.type.begin(), c.type.end());
    PutLittle(&body, static_cast<uint32_t>(c.data.size()));
    body.insert(body.end(), c.data.begin(), c.data.end());
    if (c.pad && (c.data.size() & 1)) body.push_back(0);
  }
  Bytes out = {'R', 'I', 'F', 'F'};
  PutLittle(&out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

uint32_t Little(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The chunks of a form, read by the RIFF rules (pad byte behind odd data);
// fails the test where the form's length or a chunk's is wrong.
std::vector<Chunk> ChunksOf(const Bytes& b) {
  std::vector<Chunk> chunks;
  EXPECT_EQ(Little(b, 4), b.size() - 8) << "RIFF length";
  for (std::size_t p = 12; p + 8 <= b.size();) {
    Chunk c{std::string(b.begin() + p, b.begin() + p + 4), {}};
    uint32_t length = Little(b, p + 4);
    if (p + 8 + length > b.size()) {
      ADD_FAILURE() << c.type << " runs past the end";
      break;
    }
    c.data.assign(b.begin() + p + 8, b.begin() + p + 8 + length);
    chunks.push_back(c);
    p += 8 + length + (length & 1);
    EXPECT_LE(p, b.size()) << "pad byte of " << c.type;
  }
  return chunks;
}

struct Converted {
  PassResult result;
  Bytes output;
};

Converted ConvertBytes(const Bytes& input, const RuleSet& rules, int workers) {
  ScratchDir dir;
  WriteFile(dir.File("in.mid"), input);
  TrackTable table;
  Engine engine(rules, table);
  ScanFile(engine, dir.File("in.mid"));
  Converted c;
  c.result = ConvertFile(engine, dir.File("in.mid"), dir.File("out.mid"), {workers});
  if (c.result == kPassOk) c.output = ReadFile(dir.File("out.mid"));
  return c;
}

// Two tracks of notes with repeated statuses, so that the result is smaller;
// `odd` makes the size of the SMF and of its result odd.
Bytes Song(bool odd) {
  std::string notes = "00 90 3C 40 30 90 3C 00 00 90 40 40 30 90 40 00 00 B0 07 64 00 B0 07 64 ";
  return Smf(1, {"00 FF 03 01 41 00 FF 2F 00", notes + (odd ? "00 C0 05 00 D0 06 " : "00 C0 05 ") + "00 FF 2F 00"});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Every chunk but data as it was, data the SMF converted alone, on one
// worker and on several, with a pad byte where the new size is odd.
TEST(RmidContainer, ConvertsTheSmfAndKeepsEveryOtherChunk) {
  const Chunk list{"LIST", Text("INFOINAM\x05\x00\x00\x00Song\x00")};
  const Chunk dls{"DLS ", Text("bank"), true};
  const Chunk disp{"DISP", Text("\x01\x00\x00\x00odd")};  // 7 bytes and a pad byte
  struct Case {
    const char* name;
    bool odd;
    std::vector<Chunk> before, after;
  };
  const std::vector<Case> cases = {
      {"data alone, odd SMF", true, {}, {}},
      {"LIST before data", false, {list}, {}},
      {"LIST after data", true, {}, {list}},
      {"odd chunk and sound bank around", false, {disp, dls}, {list, disp}},
      {"odd SMF before an odd chunk", true, {disp}, {disp, list}},
  };
  const RuleSet rules = RuleSet().With(Rule::kDelmulti);
  bool oddSeen = false, evenSeen = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes smf = Song(c.odd);
    std::vector<Chunk> chunks = c.before;
    chunks.push_back({"data", smf});
    chunks.insert(chunks.end(), c.after.begin(), c.after.end());
    const Converted alone = ConvertBytes(smf, rules, 1);
    ASSERT_EQ(alone.result, kPassOk);
    ASSERT_LT(alone.output.size(), smf.size());
    (alone.output.size() & 1 ? oddSeen : evenSeen) = true;
    for (int workers : {1, 4}) {
      const Converted rmid = ConvertBytes(Riff("RMID", chunks), rules, workers);
      ASSERT_EQ(rmid.result, kPassOk) << workers << " workers";
      std::vector<Chunk> expected = chunks;
      expected[c.before.size()].data = alone.output;
      std::vector<Chunk> got = ChunksOf(rmid.output);
      ASSERT_EQ(got.size(), expected.size());
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i].type);
        EXPECT_TRUE(got[i].data == expected[i].data) << "chunk " << i << " " << got[i].type;
      }
      EXPECT_TRUE(rmid.output == Riff("RMID", expected));
    }
  }
  EXPECT_TRUE(oddSeen && evenSeen);
}

// A writer that left out the pad byte behind odd-sized data: the chunk
// behind it is kept whole.
TEST(RmidContainer, DataWithoutItsPadByte) {
  const Bytes smf = Song(true);
  ASSERT_EQ(smf.size() & 1, 1u);
  const Chunk list{"LIST", Text("INFOICMT\x02\x00\x00\x00x\x00")};
  const Converted rmid = ConvertBytes(Riff("RMID", {{"data", smf, false}, list}), NoRules(), 1);
  ASSERT_EQ(rmid.result, kPassOk);
  std::vector<Chunk> got = ChunksOf(rmid.output);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[1].data == list.data);
}

// What is no RMID container holding an SMF is refused as any file that is
// no SMF: another RIFF form, an RMID whose data holds no SMF or none at all.
TEST(RmidContainer, RefusesWhatHoldsNoSmf) {
  const Bytes smf = Song(false);
  const Bytes notSmf = Text("not a MIDI file at all");
  std::vector<std::pair<const char*, Bytes>> cases = {
      {"WAVE form", Riff("WAVE", {{"data", smf}})},
      {"data holds no SMF", Riff("RMID", {{"data", notSmf}})},
      {"no data chunk", Riff("RMID", {{"LIST", smf}})},
      {"data longer than the file", Riff("RMID", {{"data", smf}})},
  };
  cases.back().second.resize(cases.back().second.size() - 3);
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ConvertBytes(bytes, NoRules(), 1).result, kNotSmf);
    ScratchDir dir;
    WriteFile(dir.File("in.mid"), bytes);
    TrackTable table;
    const RuleSet none = NoRules();
    Engine engine(none, table);
    EXPECT_EQ(ScanFile(engine, dir.File("in.mid")), kNotSmf);
  }
}

// The scan lists the tracks of the SMF inside; the check before placing
// and --verify read the SMF in both containers and find nothing lost, and
// a container whose lengths are wrong is a result no reader takes.
TEST(RmidContainer, ScanAndChecksReadTheSmfInside) {
  ScratchDir dir;
  const Bytes smf = Song(false);
  const Bytes source = Riff("RMID", {{"LIST", Text("INFO")}, {"data", smf}});
  WriteFile(dir.File("a.rmi"), source);
  WriteFile(dir.File("a.mid"), smf);
  TrackTable plain, inside;
  const RuleSet none = NoRules();
  Engine a(none, plain), b(none, inside);
  ASSERT_EQ(ScanFile(a, dir.File("a.mid")), kScanOk);
  ASSERT_EQ(ScanFile(b, dir.File("a.rmi")), kScanOk);
  EXPECT_EQ(inside.trackCount, 2);
  EXPECT_EQ(inside.lengthBefore, plain.lengthBefore);
  EXPECT_EQ(inside.trackName, plain.trackName);

  ASSERT_EQ(ConvertFile(b, dir.File("a.rmi"), dir.File("b.rmi"), {1}), kPassOk);
  EXPECT_TRUE(NotesLost(dir.File("a.rmi"), dir.File("b.rmi")).empty());
  VerifyRules rules{NoRules(), {}, NoRules().TrackRules()};
  EXPECT_FALSE(VerifyConversion(dir.File("a.rmi"), dir.File("b.rmi"), rules).Failed());

  Bytes wrong = ReadFile(dir.File("b.rmi"));
  wrong[4] ^= 1;  // the RIFF length
  WriteFile(dir.File("c.rmi"), wrong);
  EXPECT_FALSE(NotesLost(dir.File("a.rmi"), dir.File("c.rmi")).empty());
  Bytes cut = ReadFile(dir.File("b.rmi"));
  cut[source.size() - smf.size() - 4] += 1;  // the data length: a byte of what follows in the SMF
  cut.push_back(0);
  cut[4] += 1;
  WriteFile(dir.File("d.rmi"), cut);
  EXPECT_FALSE(NotesLost(dir.File("a.rmi"), dir.File("d.rmi")).empty());
}

}  // namespace
}  // namespace velmora::test
