// The rules on channels that several track chunks share, decided from the
// heard facts: what the channel holds as a player hears it, in time order
// across the tracks.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace velmora::test {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> in;     // tracks of a format 1 file
  std::vector<std::string> final;  // whole tracks; empty: as they were
};

constexpr const char* kEnd = " 00 FF 2F 00";

std::vector<std::string> Ended(const std::vector<std::string>& bodies) {
  std::vector<std::string> ended;
  for (const std::string& body : bodies) ended.push_back(body + kEnd);
  return ended;
}

TEST(HeardRepeats, ATrackRepeatsWhatTheChannelHoldsAsHeard) {
  const Case cases[] = {
      {"another track sets another value in between: no repeat",
       {"00 B0 07 64 20 B0 07 64", "10 B0 07 50"}, {}},
      {"the other track sets the value held: both repeats",
       {"00 B0 07 64 20 B0 07 64", "10 B0 07 64"}, {"00 B0 07 64 20 FF 2F 00", "10 FF 2F 00"}},
      {"two tracks at one tick, values apart: no order, no decision",
       {"00 B0 07 64 10 B0 07 64", "10 B0 07 50"}, {}},
      {"two tracks at one tick setting the value held: both repeats",
       {"00 B0 07 64 10 B0 07 64", "10 B0 07 64"}, {"00 B0 07 64 10 FF 2F 00", "10 FF 2F 00"}},
      {"one track's events of a tick come in its order",
       {"00 B0 07 64 10 B0 07 50 00 B0 07 50", "20 B0 07 50"}, {"00 B0 07 64 10 B0 07 50 00 FF 2F 00", "20 FF 2F 00"}},
      {"pitch bend", {"00 E0 00 40", "10 E0 00 40 10 E0 01 40"}, {"00 E0 00 40 00 FF 2F 00", "20 E0 01 40 00 FF 2F 00"}},
      {"controller 121 in another track: the value unknown",
       {"00 B0 01 10 20 B0 01 10", "10 B0 79 00"}, {}},
      {"controller 121 keeps the volume",
       {"00 B0 07 10 20 B0 07 10", "10 B0 79 00"}, {"00 B0 07 10 20 FF 2F 00", "10 B0 79 00 00 FF 2F 00"}},
      {"a system reset in another track: the value unknown",
       {"00 B0 07 10 20 B0 07 10", "00 C0 05 10 F0 05 7E 7F 09 01 F7"}, {}},
      {"a coarse part whose fine part the channel uses",
       {"00 B0 01 10 00 B0 21 05 20 B0 01 10", "10 B0 01 10"}, {}},
      {"a controller delmulti leaves alone (bank select)", {"00 B0 00 01", "10 B0 00 01"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes in = Smf(1, Ended(c.in));
    Conversion r = Convert(in, NoRules().With(Rule::kDelmulti));
    ASSERT_EQ(r.pass1, kPassOk);
    ASSERT_EQ(r.pass2, kPassOk);
    EXPECT_EQ(Hex(r.final), Hex(c.final.empty() ? in : Smf(1, c.final)));
  }
}

// The facts of the channels past the bound are dropped, the busiest first:
// those channels keep every event, the others are decided in time order.
TEST(HeardRepeats, ChannelsPastTheBoundFallBack) {
  const Bytes file = Smf(1, Ended({"00 B0 07 64 00 B1 07 64 20 B0 07 64", "10 B0 07 64 10 B1 07 64"}));
  TrackTable table;
  const RuleSet rules = NoRules().With(Rule::kDelmulti);
  Engine engine(rules, table);
  InStream scan;
  scan.OpenMemory(file);
  engine.ScanTracks(scan);
  EXPECT_EQ(table.heard.inTimeOrder, 0x3);
  EXPECT_EQ(table.heard.fellBack, 0);
  GatherHeardFacts(scan, &table, rules, 1, 2);
  EXPECT_EQ(table.heard.inTimeOrder, 0x2);
  EXPECT_EQ(table.heard.fellBack, 0x1);
  // Channel 0 had three events, channel 1 two; the repeat of channel 1 is
  // the one left.
  ASSERT_EQ(table.heard.decisions.size(), 2u);
  EXPECT_TRUE(table.heard.decisions[0].empty());
  ASSERT_EQ(table.heard.decisions[1].size(), 1u);
  EXPECT_EQ(table.heard.decisions[1][0].channel, 1);
  EXPECT_EQ(table.heard.decisions[1][0].what, Heard::kRepeat);
}

// innoteoff on a shared channel: a value no note hears, in time order
// across the tracks.
TEST(HeardSilences, AValueNoNoteHearsGoes) {
  const Case cases[] = {
      {"set again in another track before the first note", {"00 B0 07 50 00 FF 2F 00",
        "10 B0 07 64 10 90 3C 64 10 80 3C 40 00 FF 2F 00"}, {"00 FF 2F 00",
        "10 B0 07 64 10 90 3C 64 10 80 3C 40 00 FF 2F 00"}},
      {"a note of another track hears it", {"00 B0 07 50 00 FF 2F 00",
        "08 90 3C 64 08 80 3C 40 10 B0 07 64 10 90 3C 64 10 80 3C 40 00 FF 2F 00"}, {}},
      {"no note follows", {"00 B0 07 50 00 FF 2F 00", "00 B0 0A 40 00 FF 2F 00"}, {"00 FF 2F 00", "00 FF 2F 00"}},
      {"at the tick of another track's note: no order, no decision",
       {"10 B0 07 50 00 FF 2F 00", "10 90 3C 64 10 80 3C 40 00 FF 2F 00"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes in = Smf(1, c.in);
    Conversion r = Convert(in, NoRules().With(Rule::kInnoteoff));
    ASSERT_EQ(r.pass1, kPassOk);
    ASSERT_EQ(r.pass2, kPassOk);
    EXPECT_EQ(Hex(r.final), Hex(c.final.empty() ? in : Smf(1, c.final)));
  }
}

// Scan, pass 1 and pass 2 as Convert runs them, p off in the track chunks
// of `pOff`.
Bytes ConvertWithP(const Bytes& input, std::initializer_list<int> pOff) {
  TrackTable table;
  const RuleSet rules = NoRules().With(Rule::kP);
  Engine engine(rules, table);
  InStream scan;
  scan.OpenMemory(input);
  engine.ScanTracks(scan);
  for (int t : pOff) table.options[t] = table.options[t].With(Rule::kP, false);
  Bytes intermediate, final;
  InStream source;
  OutStream mid;
  source.OpenMemory(input);
  mid.OpenMemory(&intermediate);
  EXPECT_EQ(engine.FilterPass(source, mid), kPassOk);
  InStream back;
  OutStream out;
  back.OpenMemory(intermediate);
  out.OpenMemory(&final);
  EXPECT_EQ(engine.CompactPass(back, out), kPassOk);
  return final;
}

// The pedal in one track, the notes in another: a press whose note-offs
// can all be written at its release in their own tracks, in every order a
// player may take at a tick, goes; any other stays as it is.
TEST(HeardPresses, NoteOffsHeldInTheirOwnTrack) {
  const char* kPedal = "08 B0 40 7F 28 B0 40 00 00 FF 2F 00";  // down at 8, up at 30
  const Case cases[] = {
      {"the note-off written at the release, in the notes' track",
       {kPedal, "00 90 3C 64 10 80 3C 40 30 FF 2F 00"}, {"30 FF 2F 00", "00 90 3C 64 30 3C 00 10 FF 2F 00"}},
      {"a note-off at the release's tick ends there in every order",
       {kPedal, "00 90 3C 64 30 80 3C 40 10 FF 2F 00"}, {"30 FF 2F 00", "00 90 3C 64 30 80 3C 40 10 FF 2F 00"}},
      {"a note-off at the tick the pedal goes down: held or not by the order",
       {kPedal, "00 90 3C 64 08 80 3C 40 38 FF 2F 00"}, {}},
      {"the notes' track ends before the release", {kPedal, "00 90 3C 64 10 80 3C 40 00 FF 2F 00"}, {}},
      {"a held key struck again", {kPedal, "00 90 3C 64 10 80 3C 40 08 90 3C 64 08 80 3C 40 20 FF 2F 00"}, {}},
      {"a controller and a pitch bend in the pedal's track at its ticks are no notes",
       {"08 B0 40 7F 00 B0 07 64 00 E0 00 40 28 B0 40 00 00 E0 00 40 00 FF 2F 00",
        "00 90 3C 64 10 80 3C 40 30 FF 2F 00"},
       {"08 B0 07 64 00 E0 00 40 28 00 40 00 FF 2F 00", "00 90 3C 64 30 3C 00 10 FF 2F 00"}},
      {"the pedal pressed again at its release's tick: a note-off written there may come after",
       {"08 B0 40 7F 28 B0 40 00 00 B0 40 7F 10 B0 40 00 00 FF 2F 00", "00 90 3C 64 10 80 3C 40 40 FF 2F 00"},
       {"08 B0 40 7F 28 B0 40 00 10 FF 2F 00", "00 90 3C 64 10 80 3C 40 40 FF 2F 00"}},
      {"a held key struck right behind the release, in the pedal's track",
       {"08 B0 40 7F 28 B0 40 00 00 90 3C 64 10 80 3C 40 00 FF 2F 00", "00 90 3C 64 10 80 3C 40 40 FF 2F 00"},
       {}},
      {"the pedal down in one track and up in another at one tick: no press of the channel decided",
       {"00 B0 40 7F 20 B0 40 7F 00 FF 2F 00", "00 90 3C 64 10 80 3C 40 10 B0 40 00 10 FF 2F 00"}, {}},
      {"the pedal let go while it is up, in another track",
       {"10 B0 40 00 00 FF 2F 00", "00 90 3C 64 20 80 3C 40 00 FF 2F 00"},
       {"10 FF 2F 00", "00 90 3C 64 20 80 3C 40 00 FF 2F 00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes in = Smf(1, c.in);
    Conversion r = Convert(in, NoRules().With(Rule::kP));
    ASSERT_EQ(r.pass1, kPassOk);
    ASSERT_EQ(r.pass2, kPassOk);
    EXPECT_EQ(Hex(r.final), Hex(c.final.empty() ? in : Smf(1, c.final)));
  }
}

// p off in either track: the press stays whole.
TEST(HeardPresses, APressGoesOnlyWherePIsOnInEachOfItsTracks) {
  const Bytes in = Smf(1, {"08 B0 40 7F 28 B0 40 00 00 FF 2F 00", "00 90 3C 64 10 80 3C 40 30 FF 2F 00"});
  EXPECT_EQ(Hex(ConvertWithP(in, {0})), Hex(in));
  EXPECT_EQ(Hex(ConvertWithP(in, {1})), Hex(in));
  EXPECT_NE(Hex(ConvertWithP(in, {})), Hex(in));
}

}  // namespace
}  // namespace velmora::test
