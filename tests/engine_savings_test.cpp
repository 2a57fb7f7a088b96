// The per-rule savings: each line is what its rule took, and the lines add
// up to the size difference without anything left over.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine_files.h"
#include "tests/corpus.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

struct Outcome {
  Savings savings;
  long long sourceSize;
  long long finalSize;
};

Outcome ConvertFile(const std::string& source, const RuleSet& settings) {
  ScratchDir dir;
  TrackTable table;
  Engine engine(settings, table);
  ScanFile(engine, source);
  EXPECT_EQ(FilterFile(engine, source, dir.File("mid.tmp")), kPassOk);
  EXPECT_EQ(CompactFile(engine, dir.File("mid.tmp"), dir.File("out.tmp")), kPassOk);
  return {engine.savings(), static_cast<long long>(std::filesystem::file_size(source)),
          static_cast<long long>(std::filesystem::file_size(dir.File("out.tmp")))};
}

Outcome RunBytes(const Bytes& input, const RuleSet& settings) {
  ScratchDir dir;
  WriteFile(dir.File("in.mid"), input);
  return ConvertFile(dir.File("in.mid"), settings);
}

TEST(Savings, EachRuleIsBookedWhatItTook) {
  struct Case {
    const char* name;
    std::string body;
    Saving line;
    int64_t bytes;
  } cases[] = {
      {"channel pressure with its status", "00 90 3C 40 00 D0 40 00 80 3C 40 00 FF 2F 00", Saving::kDelcp, 2},
      {"key pressure", "00 90 3C 40 00 A0 3C 10 00 80 3C 40 00 FF 2F 00", Saving::kDelkp, 3},
      {"repeated volume", "00 90 3C 40 00 B0 07 64 00 B0 07 64 00 80 3C 40 00 FF 2F 00", Saving::kDelmulti, 3},
      {"text event", "00 FF 01 03 61 62 63 00 90 3C 40 00 80 3C 40 00 FF 2F 00", Saving::kDeltext, 6},
      {"GS master volume", "00 F0 0A 41 10 42 12 40 00 04 64 5C F7 00 FF 2F 00", Saving::kUseuex, 3},
      {"source controller 79", "00 90 3C 40 00 B0 4F 05 00 80 3C 40 00 FF 2F 00", Saving::kController79, 3},
  };
  RuleSet settings = AllRules();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunBytes(Smf(0, {c.body}), settings);
    EXPECT_EQ(o.savings[c.line], c.bytes);
    EXPECT_EQ(o.savings[Saving::kMarker], 0);
    EXPECT_EQ(o.savings[Saving::kOther], 0);
    EXPECT_EQ(o.savings.Total(), o.sourceSize - o.finalSize);
  }
}

TEST(Savings, RunningStatusAndMergedDeltaHaveLinesOfTheirOwn) {
  // Two note-ons: pass 2 leaves out the second status byte. A removed
  // pressure event between notes folds two one-byte delta times into one.
  Outcome o = RunBytes(Smf(0, {"00 90 3C 40 10 D0 40 10 90 3E 40 00 FF 2F 00"}), AllRules());
  EXPECT_EQ(o.savings[Saving::kDelcp], 2);
  EXPECT_EQ(o.savings[Saving::kRunningStatus], 1);
  EXPECT_EQ(o.savings[Saving::kMergedDelta], 1);
  EXPECT_EQ(o.savings.Total(), o.sourceSize - o.finalSize);
}

// A byte a rule writes again that another line wins back, or that only
// stands where the source had it under running status, is that line's: a
// rule's line is never negative where the rule made the file no larger.
TEST(Savings, BytesWrittenAgainGoToTheirOwnLines) {
  struct Case {
    const char* name;
    std::string body;
    Rule rule;
    int64_t ruleBytes;     // the rule's line
    int64_t statusBytes;   // running status
  } cases[] = {
      // Volume and pan (under running status) wait for the note; both come
      // back with their status byte, which pan had not.
      {"values held back and written again", "00 B0 07 64 00 0A 40 00 90 3C 40 00 80 3C 40 00 FF 2F 00",
       Rule::kInnoteoff, 0, -1},
      // A key struck again while the pedal holds its note-off: the press
      // stays as it is, its events written back over their markers, the
      // note-off under running status as it came; p saved nothing.
      {"a held key struck again", "00 B0 40 7F 00 90 3C 40 10 3C 00 10 3C 40 10 B0 40 00 10 90 3C 00 00 FF 2F 00",
       Rule::kP, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunBytes(Smf(0, {c.body}), NoRules().With(c.rule, true));
    EXPECT_EQ(o.savings[SavingOf(c.rule)], c.ruleBytes);
    EXPECT_EQ(o.savings[Saving::kRunningStatus], c.statusBytes);
    EXPECT_EQ(o.savings[Saving::kMarker], 0);
    EXPECT_EQ(o.savings.Total(), o.sourceSize - o.finalSize);
  }
}

TEST(Savings, MacBinaryHeaderIsBookedWhicheverPassDropsIt) {
  Bytes input = WithMacBinaryHeader(Smf(0, {"00 90 3C 40 00 80 3C 40 00 FF 2F 00"}));
  for (bool mac : {true, false}) {
    RuleSet settings = NoRules().With(Rule::kMac, mac);
    Outcome o = RunBytes(input, settings);
    EXPECT_EQ(o.savings[Saving::kMac], 128) << "mac " << mac;
    EXPECT_EQ(o.savings.Total(), o.sourceSize - o.finalSize);
  }
}

TEST(Savings, LinesAddUpOnEveryWellFormedCorpusFile) {
  std::filesystem::path corpus = std::filesystem::path(VELMORA_CORPUS_DIR) / "wellformed";
  VELMORA_NEED_CORPUS(corpus);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    for (const RuleSet& settings : {AllRules(), NoRules()}) {
      SCOPED_TRACE(entry.path().filename().string());
      Outcome o = ConvertFile(entry.path().string(), settings);
      EXPECT_EQ(o.savings[Saving::kMarker], 0);
      EXPECT_EQ(o.savings[Saving::kOther], 0);
      EXPECT_EQ(o.savings.Total(), o.sourceSize - o.finalSize);
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace velmora::test
