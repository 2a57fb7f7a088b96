// Pass 1's event walk: running status and its resending, meta events and
// the removal of texts, exclusive events and the master volume rewrite.
#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace velmora::test {
namespace {

// Starts from NoRules(), so each constant below has exactly one rule switched on and a case shows
// that rule alone. The parameter is a plain function pointer, so a lambda passed here must not
// capture anything.
RuleSet With(void (*change)(RuleSet&)) {
  RuleSet s = NoRules();
  change(s);
  return s;
}
const RuleSet kNone = NoRules();
const RuleSet kDeltext = With([](RuleSet& s) { s.Set(Rule::kDeltext, true); });
const RuleSet kUseuex = With([](RuleSet& s) { s.Set(Rule::kUseuex, true); });
const RuleSet kDelmulti = With([](RuleSet& s) { s.Set(Rule::kDelmulti, true); });
const RuleSet kDelkp = With([](RuleSet& s) { s.Set(Rule::kDelkp, true); });

struct Case {
  const char* name;
  RuleSet settings;
  int format;
  std::vector<std::string> in;
  std::vector<std::string> intermediate;
  std::vector<std::string> final;  // empty: the same as the intermediate
};

// The ASSERT lines return from this function only, so the other cases of a calling test still run.
// Both passes must succeed before their bytes are compared, and comparing hex text makes a failure
// readable.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  Conversion r = Convert(Smf(c.format, c.in), c.settings);
  ASSERT_EQ(r.pass1, kPassOk);
  ASSERT_EQ(r.pass2, kPassOk);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(c.format, c.intermediate)));
  EXPECT_EQ(Hex(r.final), Hex(Smf(c.format, c.final.empty() ? c.intermediate : c.final)));
}

// Puts a space before each byte, so the result can be appended straight to hex text: Repeat("54",
// 2) gives " 54 54".
std::string Repeat(const char* byteHex, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += std::string(" ") + byteHex;
  return s;
}

TEST(FilterPass, RunningStatus) {
  // Pass 1 puts the marker B0 4F 00 in place of a removed event and keeps its delta time; pass 2
  // drops the marker and adds that time to the next event. In the pitch bend case 10 + 10 gives
  // 20, in hex. The marker is itself a channel event, so the event behind it needs its own status
  // again. Pass 2 then leaves out a repeated 90 or E0, while B0 stays on the controller that
  // follows a dropped marker.
  const Case cases[] = {
      {"copied as it stands", kNone, 0, {"00 90 3C 40 00 3E 40 00 40 40 10 80 3C 40 00 3E 40 00 FF 2F 00"},
       {"00 90 3C 40 00 3E 40 00 40 40 10 80 3C 40 00 3E 40 00 FF 2F 00"}, {}},
      {"resent after a marker", kDelmulti, 0, {"00 B0 07 64 00 07 64 00 0A 40 00 FF 2F 00"},
       {"00 B0 07 64 00 B0 4F 00 00 B0 0A 40 00 FF 2F 00"}, {"00 B0 07 64 00 B0 0A 40 00 FF 2F 00"}},
      {"resent after a repeated pitch bend", kDelmulti, 0, {"00 E0 00 40 10 00 40 10 01 40 00 FF 2F 00"},
       {"00 E0 00 40 10 B0 4F 00 10 E0 01 40 00 FF 2F 00"}, {"00 E0 00 40 20 01 40 00 FF 2F 00"}},
      {"every removed event under running status gets its own marker", kDelkp, 0,
       {"00 A0 3C 10 00 3D 20 00 3E 30 00 FF 2F 00"}, {"00 B0 4F 00 00 B0 4F 00 00 B0 4F 00 00 FF 2F 00"},
       {"00 FF 2F 00"}},
      {"written after a kept meta event", kNone, 0, {"00 90 3C 40 00 FF 01 01 41 00 3E 40 00 FF 2F 00"},
       {"00 90 3C 40 00 FF 01 01 41 00 90 3E 40 00 FF 2F 00"}, {}},
      {"written after an exclusive event", kNone, 0, {"00 90 3C 40 00 F0 01 F7 00 3E 40 00 FF 2F 00"},
       {"00 90 3C 40 00 F0 01 F7 00 90 3E 40 00 FF 2F 00"}, {}},
      {"written after a removed text", kDeltext, 0, {"00 90 3C 40 00 FF 01 01 41 10 3E 40 00 FF 2F 00"},
       {"00 90 3C 40 00 B0 4F 00 10 90 3E 40 00 FF 2F 00"}, {"00 90 3C 40 10 3E 40 00 FF 2F 00"}},
      {"a source controller 79 is followed by a status", kNone, 0, {"10 B0 4F 05 20 07 64 00 FF 2F 00"},
       {"10 B0 4F 05 20 B0 07 64 00 FF 2F 00"}, {"30 B0 07 64 00 FF 2F 00"}},
  };
  for (const Case& c : cases) Check(c);
}

TEST(FilterPass, TextEventsAreRemovedByDeltext) {
  // The range ends at 0E because 0F is copied even with deltext on, as OtherMetaEventsAreCopied
  // expects. Type 03 is left out here since its fate depends on the track.
  for (int type = 0x01; type <= 0x0E; ++type) {
    if (type == 0x03) continue;
    // Room for two hex digits and the terminating null. The buffer doubles as the case name, so it
    // has to outlive both Check calls.
    char t[3];
    std::snprintf(t, sizeof t, "%02X", type);
    std::string in = std::string("00 FF ") + t + " 02 41 42 10 90 3C 40 00 FF 2F 00";
    Check({t, kDeltext, 0, {in}, {"00 B0 4F 00 10 90 3C 40 00 FF 2F 00"}, {"10 90 3C 40 00 FF 2F 00"}});
    Check({t, kNone, 0, {in}, {in}, {}});
  }
  // The length 81 48 is 1 * 128 + 72 = 200. If only its first byte were taken as the length, the
  // walk would go on in the middle of the text.
  std::string text200 = "00 FF 01 81 48" + Repeat("54", 200);
  Check({"200 bytes of text", kDeltext, 0, {text200 + " 00 90 3C 40 00 FF 2F 00"},
         {"00 B0 4F 00 00 90 3C 40 00 FF 2F 00"}, {"00 90 3C 40 00 FF 2F 00"}});
  // A text without data still leaves a marker, because its delta time counts: 05 + 05 gives 0A
  // before the note.
  Check({"an empty text", kDeltext, 0, {"05 FF 05 00 05 90 3C 40 00 FF 2F 00"},
         {"05 B0 4F 00 05 90 3C 40 00 FF 2F 00"}, {"0A 90 3C 40 00 FF 2F 00"}});
}

TEST(FilterPass, TrackNameStaysOnlyInTheFirstTrack) {
  // The third track holds nothing but a name, so its marker's time goes to the end-of-track event,
  // which has to stay.
  std::vector<std::string> in = {"00 FF 03 02 41 42 00 FF 2F 00", "00 FF 03 02 43 44 00 90 3C 40 00 FF 2F 00",
                                 "00 FF 03 01 45 00 FF 2F 00"};
  Check({"deltext on", kDeltext, 1, in,
         {"00 FF 03 02 41 42 00 FF 2F 00", "00 B0 4F 00 00 90 3C 40 00 FF 2F 00", "00 B0 4F 00 00 FF 2F 00"},
         {"00 FF 03 02 41 42 00 FF 2F 00", "00 90 3C 40 00 FF 2F 00", "00 FF 2F 00"}});
  Check({"deltext off", kNone, 1, in, in, {}});
}

TEST(FilterPass, OtherMetaEventsAreCopied) {
  // Type 0F stands just past the range that deltext removes, and the 7F event has data of its own;
  // both must come through byte for byte, whether the rule is on or off.
  std::string metas =
      "00 FF 00 02 00 01 00 FF 51 03 07 A1 20 00 FF 58 04 04 02 18 08 00 FF 59 02 FD 01 00 FF 20 01 05 "
      "00 FF 21 01 00 00 FF 7F 03 43 7B 00 00 FF 0F 01 55 00 FF 54 05 60 00 00 00 00 00 FF 2F 00";
  Check({"deltext on", kDeltext, 0, {metas}, {metas}, {}});
  Check({"deltext off", kNone, 0, {metas}, {metas}, {}});
}

TEST(FilterPass, MasterVolumeRewrite) {
  // The volume byte 64 is carried over from the GS or XG event, and the length becomes 07,
  // counting the bytes from 7F to F7.
  const char* kUniversal = "F0 07 7F 7F 04 01 00 64 F7";
  const char* gs = "F0 0A 41 10 42 12 40 00 04 64 5C F7";
  // Differs from the GS event above only in the byte before F7, which therefore has no say in
  // whether the event is rewritten.
  const char* gsOtherSum = "F0 0A 41 10 42 12 40 00 04 64 00 F7";
  const char* xg = "F0 08 43 10 4C 00 00 04 64 F7";
  // The note after the exclusive event relies on running status in the input. An exclusive event
  // cancels running status, so the expected output has 90 written there, rewritten event or not.
  auto body = [](const std::string& sysex) { return "00 90 3C 40 00 " + sysex + " 00 3E 40 10 80 3C 40 00 FF 2F 00"; };
  auto rewritten = [&](const std::string& sysex) {
    return "00 90 3C 40 00 " + sysex + " 00 90 3E 40 10 80 3C 40 00 FF 2F 00";
  };
  for (const char* sysex : {gs, gsOtherSum, xg}) {
    Check({sysex, kUseuex, 0, {body(sysex)}, {rewritten(kUniversal)}, {}});
    Check({sysex, kNone, 0, {body(sysex)}, {rewritten(sysex)}, {}});
  }
  // Near misses of the templates: length, device, address and end byte must all fit before useuex
  // replaces anything. These events are copied unchanged with the rule on.
  const char* notRewritten[] = {
      "F0 0A 41 11 42 12 40 00 04 64 5C F7",     // device 11
      "F0 0B 00 41 10 42 12 40 00 04 64 5C F7",  // a byte before the template
      "F0 0B 41 10 42 12 40 00 04 64 5C F7 00",  // a byte after it
      "F0 0A 41 10 42 12 40 00 05 64 5C F7",     // another address
      "F0 0A 41 10 42 12 40 00 04 64 5C 00",     // no end byte
      "F0 08 43 11 4C 00 00 04 64 F7",           // XG for device 1
      "F0 09 43 10 4C 00 00 04 64 00 F7",
      "F0 00",                                   // empty: copied as F0 00
      "F7 00",
      "F0 81 00",
  };
  for (const char* sysex : notRewritten) {
    std::string s = sysex;
    // The length 81 00 is 128, made up of 127 filler bytes and the closing F7.
    if (s == "F0 81 00") s += Repeat("22", 127) + " F7";  // a length of two bytes
    Check({sysex, kUseuex, 0, {body(s)}, {rewritten(s)}, {}});
  }
}

TEST(FilterPass, LastTrackWithoutEndOfTrackIsEnded) {
  // The second track stops right after its note-off. Pass 1 supplies an end-of-track event with
  // delta time 0, and the report still counts both tracks.
  Conversion r = Convert(Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 90 3C 40 10 80 3C 40"}), NoRules());
  EXPECT_EQ(r.pass1, kPassOk);
  EXPECT_EQ(r.pass2, kPassOk);
  Bytes expected = Smf(1, {"00 FF 51 03 07 A1 20 00 FF 2F 00", "00 90 3C 40 10 80 3C 40 00 FF 2F 00"});
  EXPECT_EQ(Hex(r.intermediate), Hex(expected));
  EXPECT_EQ(Hex(r.final), Hex(expected));
  EXPECT_EQ(r.report.tracks.size(), 2u);
}

TEST(FilterPass, StatusesWithoutAPlaceInATrackBecomeMarkers) {
  // The byte after F4 is swallowed with it; otherwise 12 would be read as the next delta time.
  Check({"F4", kNone, 0, {"00 90 3C 40 10 F4 12 10 90 3E 40 00 FF 2F 00"},
         {"00 90 3C 40 10 B0 4F 00 10 90 3E 40 00 FF 2F 00"}, {"00 90 3C 40 20 3E 40 00 FF 2F 00"}});
  // F8 leaves the input's running status alone, so 3E 40 is still read as a note-on. The output
  // has a marker in between and must spell out 90.
  Check({"F8 under channel running status", kNone, 0, {"00 90 3C 40 10 F8 00 10 3E 40 00 FF 2F 00"},
         {"00 90 3C 40 10 B0 4F 00 10 90 3E 40 00 FF 2F 00"}, {"00 90 3C 40 20 3E 40 00 FF 2F 00"}});
}

TEST(FilterPass, LaterTracksStartAfresh) {
  // Each track header resets the input's running status to the end-of-track
  // event's; the unlisted track 0 takes the chosen rules as the others do.
  RuleSet s = NoRules();
  s.Set(Rule::kDelcp, true);
  // Channel pressure has a single data byte, so 10 completes the event and the 00 behind it is
  // already the next delta time.
  Conversion r = Convert(Smf(1, {"00 D0 10 00 FF 2F 00", "00 D0 10 00 FF 2F 00"}), s);
  ASSERT_EQ(r.pass1, kPassOk);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(1, {"00 B0 4F 00 00 FF 2F 00", "00 B0 4F 00 00 FF 2F 00"})));
  s.Set(Rule::kDelcp, false);
  r = Convert(Smf(1, {"00 D0 10 00 FF 2F 00", "00 D0 10 00 FF 2F 00"}), s);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(1, {"00 D0 10 00 FF 2F 00", "00 D0 10 00 FF 2F 00"})));
}

}  // namespace
}  // namespace velmora::test
