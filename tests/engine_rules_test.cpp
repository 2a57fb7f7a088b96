// Pass 1's channel rules, each through scan, pass 1 and pass 2: the
// intermediate file shows what a rule wrote, the final file the timing.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/engine_files.h"
#include "settings/rule_table.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

// RuleSet with the named rules on ("p,innoteoff") and all others off.
RuleSet Rules(const std::string& names) {
  RuleSet s = NoRules();
  std::stringstream list(names);
  std::string name;
  // An empty list gives getline no name to return, so the loop does not run and "" leaves no rule
  // on. Blanks are not stripped here: "p, delcp" would look up " delcp".
  while (std::getline(list, name, ',')) {
    const RuleEntry* rule = FindRule(name);
    // A misspelled name has to fail the test, or the case would run with a rule too few and still
    // look like a result. ADD_FAILURE records the failure and goes on; the fatal FAIL cannot be
    // used in a function that returns a value.
    if (rule) s.Set(rule->rule, true);
    else ADD_FAILURE() << "unknown rule " << name;
  }
  return s;
}

// One conversion in hex: the input tracks and what each pass makes of them. In the intermediate
// file an event that a rule takes out leaves the marker Bn 4F 00, n being its channel, so the
// times around it stay as they are. Pass 2 drops the marker and adds its delta time to the next
// event: 10 B0 4F 00 10 B0 07 65 ends as 20 B0 07 65.
struct Case {
  const char* name;
  const char* rules;
  std::vector<std::string> in;  // tracks of a format 0 file
  std::vector<std::string> intermediate;
  // Besides dropping markers, pass 2 leaves out a note, pitch bend or program status that equals
  // the one just before it: 00 90 3C 00 00 90 3E 00 becomes 00 90 3C 00 00 3E 00. Control changes
  // keep theirs, so two B0 events in a row both show the B0 in the expected bytes.
  std::vector<std::string> final;  // empty: the same as the intermediate
};

// The format goes into the input and both expected files alike. Even with the default 0 a case may
// list several tracks, and the rules then see them on one time line, as the cases with a shared
// channel show.
void Check(const Case& c, int format = 0) {
  SCOPED_TRACE(c.name);
  Conversion r = Convert(Smf(format, c.in), Rules(c.rules));
  // A fatal assertion returns from Check alone, so the loop in the calling test goes on to its
  // next case. Without this stop the byte comparisons below would run on the output of a pass that
  // failed.
  ASSERT_EQ(r.pass1, kPassOk);
  ASSERT_EQ(r.pass2, kPassOk);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(format, c.intermediate)));
  EXPECT_EQ(Hex(r.final), Hex(Smf(format, c.final.empty() ? c.intermediate : c.final)));
}

// A note-off becomes a note-on with velocity 0 for the same key, and its release velocity is lost:
// 80 3C 40 turns into 90 3C 00. An input event in running status is written with its full status,
// so the intermediate track can be longer than the input until pass 2 shortens it again.
TEST(ChannelRules, Delnoteoff) {
  const Case cases[] = {
      {"running status", "delnoteoff", {"00 80 3C 40 00 3E 40 00 FF 2F 00"},
       {"00 90 3C 00 00 90 3E 00 00 FF 2F 00"}, {"00 90 3C 00 00 3E 00 00 FF 2F 00"}},
      {"note-on with velocity 0 stays", "delnoteoff", {"00 90 3C 40 10 3C 00 00 FF 2F 00"},
       {"00 90 3C 40 10 3C 00 00 FF 2F 00"}, {}},
      {"pedal up: handled by delnoteoff", "p,delnoteoff", {"00 90 3C 40 10 80 3C 40 00 FF 2F 00"},
       {"00 90 3C 40 10 90 3C 00 00 FF 2F 00"}, {"00 90 3C 40 10 3C 00 00 FF 2F 00"}},
      {"off: copied", "", {"00 80 3C 40 00 3E 40 00 FF 2F 00"}, {"00 80 3C 40 00 3E 40 00 FF 2F 00"}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// A change is a repeat when the channel's last value for the same controller, or its last pitch
// bend, was the same. With 64, 64, 65 on controller 07 only the middle one becomes a marker. If
// the input event behind a marker used running status, it must get its own status byte, since the
// marker now stands between it and the event it relied on.
TEST(ChannelRules, Delmulti) {
  // Whether a repeated data entry (06, 26) may go depends on the parameter selected last. Behind
  // 65 and 64, the registered numbers, both entries stay; behind 63 and 62, the non-registered
  // ones, the second goes. Any new selection makes the next data entry count as new, even when it
  // selects the same number again, because the value may now go to another parameter. Increments
  // and decrements (60, 61) are relative, so dropping one would change the result.
  const Case cases[] = {
      {"repeat becomes a marker, the next event gets its status", "delmulti",
       {"00 B0 07 64 00 07 64 00 0A 40 00 FF 2F 00"}, {"00 B0 07 64 00 B0 4F 00 00 B0 0A 40 00 FF 2F 00"},
       {"00 B0 07 64 00 B0 0A 40 00 FF 2F 00"}},
      {"same value repeats, another one stays", "delmulti", {"00 B0 07 64 10 B0 07 64 10 B0 07 65 00 FF 2F 00"},
       {"00 B0 07 64 10 B0 4F 00 10 B0 07 65 00 FF 2F 00"}, {"00 B0 07 64 20 B0 07 65 00 FF 2F 00"}},
      {"channels are apart", "delmulti", {"00 B0 07 64 00 B1 07 64 00 FF 2F 00"},
       {"00 B0 07 64 00 B1 07 64 00 FF 2F 00"}, {}},
      {"pitch bend repeat", "delmulti", {"00 E0 00 40 10 E0 00 40 10 E0 00 41 00 FF 2F 00"},
       {"00 E0 00 40 10 B0 4F 00 10 E0 00 41 00 FF 2F 00"}, {"00 E0 00 40 20 00 41 00 FF 2F 00"}},
      {"registered parameter: data entries stay", "delmulti",
       {"00 B0 65 00 00 B0 64 00 00 B0 06 02 00 B0 06 02 00 FF 2F 00"},
       {"00 B0 65 00 00 B0 64 00 00 B0 06 02 00 B0 06 02 00 FF 2F 00"}, {}},
      {"non-registered parameter: the repeat goes", "delmulti",
       {"00 B0 63 01 00 B0 62 08 00 B0 06 02 10 B0 06 02 00 FF 2F 00"},
       {"00 B0 63 01 00 B0 62 08 00 B0 06 02 10 B0 4F 00 00 FF 2F 00"},
       {"00 B0 63 01 00 B0 62 08 00 B0 06 02 10 FF 2F 00"}},
      {"after a selection the next data entry stays", "delmulti",
       {"00 B0 63 01 00 B0 62 08 00 B0 06 02 00 B0 62 08 00 B0 06 02 00 B0 63 01 00 B0 06 02 00 FF 2F 00"},
       {"00 B0 63 01 00 B0 62 08 00 B0 06 02 00 B0 62 08 00 B0 06 02 00 B0 63 01 00 B0 06 02 00 FF 2F 00"}, {}},
      // The least significant byte goes to the parameter selected last.
      {"after a selection the next data entry LSB stays", "delmulti",
       {"00 B0 63 01 00 B0 62 08 00 B0 26 18 00 B0 62 21 00 B0 26 18 00 B0 26 18 00 FF 2F 00"},
       {"00 B0 63 01 00 B0 62 08 00 B0 26 18 00 B0 62 21 00 B0 26 18 00 B0 4F 00 00 FF 2F 00"},
       {"00 B0 63 01 00 B0 62 08 00 B0 26 18 00 B0 62 21 00 B0 26 18 00 FF 2F 00"}},
      {"every data increment and decrement counts", "delmulti",
       {"00 B0 60 00 00 B0 60 00 00 B0 61 00 00 B0 61 00 00 FF 2F 00"},
       {"00 B0 60 00 00 B0 60 00 00 B0 61 00 00 B0 61 00 00 FF 2F 00"},
       {}},
      {"at program start a non-registered parameter counts as selected", "delmulti",
       {"00 B0 06 02 00 B0 06 02 00 FF 2F 00"}, {"00 B0 06 02 00 B0 4F 00 00 FF 2F 00"},
       {"00 B0 06 02 00 FF 2F 00"}},
      {"bank select, sustain, all notes off and 102 up are copied", "delmulti,innoteoff",
       {"00 B0 00 01 00 B0 00 01 00 B0 20 00 00 B0 20 00 00 B0 40 7F 00 B0 40 7F 00 B0 7B 00 00 B0 7B 00 "
        "00 B0 66 10 00 B0 66 10 00 B0 7F 00 00 B0 7F 00 00 FF 2F 00"},
       {"00 B0 00 01 00 B0 00 01 00 B0 20 00 00 B0 20 00 00 B0 40 7F 00 B0 40 7F 00 B0 7B 00 00 B0 7B 00 "
        "00 B0 66 10 00 B0 66 10 00 B0 7F 00 00 B0 7F 00 00 FF 2F 00"},
       {}},
      // In time, track 1's 50 comes between track 0's two 64s: neither is a repeat.
      {"a channel two tracks share keeps its values", "delmulti",
       {"00 B0 07 64 20 B0 07 64 00 FF 2F 00", "10 B0 07 50 00 FF 2F 00"},
       {"00 B0 07 64 20 B0 07 64 00 FF 2F 00", "10 B0 07 50 00 FF 2F 00"}, {}},
      {"tracks on channels of their own", "delmulti",
       {"00 B0 07 64 20 B0 07 64 00 FF 2F 00", "10 B1 07 50 00 B1 07 50 00 FF 2F 00"},
       {"00 B0 07 64 20 B0 4F 00 00 FF 2F 00", "10 B1 07 50 00 B1 4F 00 00 FF 2F 00"},
       {"00 B0 07 64 20 FF 2F 00", "10 B1 07 50 00 FF 2F 00"}},
      // A coarse part (1-31) sets the fine part (33-63) to 0.
      {"a coarse value sent again where the fine part is in use stays", "delmulti",
       {"00 B0 01 40 00 B0 21 05 10 B0 01 40 00 FF 2F 00"}, {"00 B0 01 40 00 B0 21 05 10 B0 01 40 00 FF 2F 00"}, {}},
      {"the fine part after a coarse one is no repeat, a fine 0 is", "delmulti",
       {"00 B0 21 05 00 B0 01 40 00 B0 21 05 00 B0 01 41 00 B0 21 00 00 FF 2F 00"},
       {"00 B0 21 05 00 B0 01 40 00 B0 21 05 00 B0 01 41 00 B0 4F 00 00 FF 2F 00"},
       {"00 B0 21 05 00 B0 01 40 00 B0 21 05 00 B0 01 41 00 FF 2F 00"}},
      {"without a fine part, or on another channel, the coarse repeat goes", "delmulti",
       {"00 B0 01 40 00 B1 21 05 10 B0 01 40 00 FF 2F 00"},
       {"00 B0 01 40 00 B1 21 05 10 B0 4F 00 00 FF 2F 00"}, {"00 B0 01 40 00 B1 21 05 10 FF 2F 00"}},
  };
  for (const Case& c : cases) Check(c);
}

// File a selects a registered parameter and ends without a data entry. File b holds two equal data
// entries and no selection; both must stay, because the engine still knows the parameter from a.
// On an engine that has read nothing, the second would become a marker, as the program start case
// of Delmulti shows.
TEST(ChannelRules, ParameterSelectionCarriesIntoTheNextFile) {
  ScratchDir dir;
  std::string a = dir.File("a.mid"), b = dir.File("b.mid");
  WriteFile(a, Smf(0, {"00 B0 65 00 00 FF 2F 00"}));
  Bytes second = Smf(0, {"00 B0 06 02 00 B0 06 02 00 FF 2F 00"});
  WriteFile(b, second);
  TrackTable table;
  const RuleSet settings = Rules("delmulti");
  // One engine has to take both files, since the selection under test lives in it between them. It
  // is declared after the settings and the table, so it is destroyed before either of them.
  Engine engine(settings, table);
  ASSERT_EQ(ScanFile(engine, a), kScanOk);
  ASSERT_EQ(FilterFile(engine, a, dir.File("a.tmp")), kPassOk);
  // The second scan runs after pass 1 of the first file, so the selection must survive both a new
  // scan and the start of a new pass 1.
  ASSERT_EQ(ScanFile(engine, b), kScanOk);
  ASSERT_EQ(FilterFile(engine, b, dir.File("b.tmp")), kPassOk);
  // Pass 2 is not needed here: a dropped data entry would already show as B0 4F 00 in the
  // intermediate file.
  EXPECT_EQ(Hex(ReadFile(dir.File("b.tmp"))), Hex(second));
}

// The pedal is turned into longer notes. In the worked example the pedal press becomes a marker,
// the note-off at 10 hex is held and leaves a marker, and the pedal's release at 30 hex becomes a
// marker with the held note-off behind it at delta 0, as 90 3C 00. The final file has no pedal
// left and a note that sounds from 0 to 30 hex, as it did under the pedal.
TEST(ChannelRules, SustainPedal) {
  // A marker is three bytes long, as is a pedal event or note-off with its status, so a press that
  // cannot be converted can be put back over its markers. That undoes one press only: a later
  // press in the same track is converted again. With delnoteoff on, a note-off put back returns as
  // 90 3C 00, not as the 80 of the input. Held note-offs are written in the order they were held,
  // not in the order the keys were struck.
  const Case cases[] = {
      {"worked example", "p", {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 20 B0 4F 00 00 90 3C 00 00 FF 2F 00"},
       {"00 90 3C 64 30 3C 00 00 FF 2F 00"}},
      // A key struck again while the pedal holds it sounds as no pedal-free
      // sequence does: the press stays, its markers taken back.
      {"a held key struck again: the press stays", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"}, {}},
      {"a key struck again while still down under the pedal: the press stays", "p",
       {"00 B0 40 7F 00 90 3C 64 10 90 3C 50 10 80 3C 40 10 80 3C 40 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 90 3C 50 10 80 3C 40 10 80 3C 40 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 3C 50 10 80 3C 40 10 3C 40 10 B0 40 00 00 FF 2F 00"}},
      {"a press kept, its note-offs as note-ons with velocity 0", "p,delnoteoff",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 90 3C 00 10 90 3C 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 3C 00 10 3C 50 20 B0 40 00 00 FF 2F 00"}},
      {"a press kept, the next one converted", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 10 B0 40 00 00 80 3C 40 "
        "10 B0 40 7F 00 90 3E 64 10 80 3E 40 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 10 B0 40 00 00 80 3C 40 "
        "10 B0 4F 00 00 90 3E 64 10 B0 4F 00 10 B0 4F 00 00 90 3E 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 90 3C 50 10 B0 40 00 00 80 3C 40 10 90 3E 64 20 3E 00 00 FF 2F 00"}},
      {"released in the order held", "p",
       {"00 B0 40 7F 00 90 3C 64 00 90 3E 64 10 80 3E 40 00 80 3C 40 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 00 90 3E 64 10 B0 4F 00 00 B0 4F 00 10 B0 4F 00 00 90 3E 00 00 90 3C 00 "
        "00 FF 2F 00"},
       {"00 90 3C 64 00 3E 64 20 3E 00 00 3C 00 00 FF 2F 00"}},
      {"running status, pressed twice, note-on with velocity 0", "p",
       {"00 B0 40 7F 00 40 7F 00 90 3C 64 10 3C 00 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 B0 4F 00 00 90 3C 64 10 B0 4F 00 10 B0 4F 00 00 90 3C 00 00 FF 2F 00"},
       {"00 90 3C 64 20 3C 00 00 FF 2F 00"}},
      {"pedal up: note-offs copied", "p", {"00 B0 40 7F 00 B0 40 00 00 90 3C 40 10 80 3C 40 00 FF 2F 00"},
       {"00 B0 4F 00 00 B0 4F 00 00 90 3C 40 10 80 3C 40 00 FF 2F 00"}, {"00 90 3C 40 10 80 3C 40 00 FF 2F 00"}},
      {"the pedal of another channel", "p", {"00 B1 40 7F 00 90 3C 64 10 80 3C 40 00 FF 2F 00"},
       {"00 B1 4F 00 00 90 3C 64 10 80 3C 40 00 FF 2F 00"}, {"00 90 3C 64 10 80 3C 40 00 FF 2F 00"}},
      {"pedal down at the end of the track", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 FF 2F 00", "00 91 3C 64 10 81 3C 40 00 FF 2F 00"},
       // The pedal goes down again: the note sounds as long as the file plays.
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 20 B0 40 7F 00 90 3C 00 00 FF 2F 00", "00 91 3C 64 10 81 3C 40 00 FF 2F 00"},
       {"00 90 3C 64 30 B0 40 7F 00 90 3C 00 00 FF 2F 00", "00 91 3C 64 10 81 3C 40 00 FF 2F 00"}},
      {"a doubled note-off, then the key struck again", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 00 80 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 00 80 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 00 3C 40 10 90 3C 50 20 B0 40 00 00 FF 2F 00"}},
      {"a key that sounds twice, released twice, then struck again", "p",
       {"00 B0 40 7F 00 90 3C 64 10 90 3C 60 10 80 3C 40 00 80 3C 40 10 90 3C 50 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 90 3C 60 10 80 3C 40 00 80 3C 40 10 90 3C 50 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 3C 60 10 80 3C 40 00 3C 40 10 90 3C 50 00 FF 2F 00"}},
      {"the pedal of another track on the same channel", "p",
       {"00 90 3C 64 10 80 3C 40 00 FF 2F 00", "00 B0 40 7F 30 B0 40 00 00 FF 2F 00"},
       {"00 90 3C 64 10 80 3C 40 00 FF 2F 00", "00 B0 40 7F 30 B0 40 00 00 FF 2F 00"}, {}},
      {"off: sustain copied", "delmulti,innoteoff", {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 00 FF 2F 00"}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The string has no FF 2F 00, so the input stops right behind the note-off with the pedal still
// down. No pedal release will come to write the held note-off, so the end of the input has to do
// it.
TEST(ChannelRules, PedalDownWhenTheInputEnds) {
  // The last track is cut off: its held note-off is written, behind the
  // pedal pressed again, before the end-of-track event that pass 1 appends.
  Conversion r = Convert(Smf(0, {"00 B0 40 7F 00 90 3C 64 10 80 3C 40"}), Rules("p"));
  ASSERT_EQ(r.pass1, kPassOk);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(0, {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 00 B0 40 7F 00 90 3C 00 00 FF 2F 00"})));
  // The note-off's marker stood at 10 hex and its time moves to the pedal event behind it. The
  // first pedal press, at time 0, is gone, and the one at the end stands before the release so
  // that the note goes on sounding under it.
  EXPECT_EQ(Hex(r.final), Hex(Smf(0, {"00 90 3C 64 10 B0 40 7F 00 90 3C 00 00 FF 2F 00"})));
}

// None of these keys was struck before its note-off, so a note-off takes a place in the table
// whether or not its key sounds.
TEST(ChannelRules, MoreThan127HeldNoteOffsKeepThePress) {
  // The 128th note-off finds the table full: the press stays as it is, the
  // 127 held note-offs and the pedal back over their markers, the rest
  // copied where they stand; so is a key struck again after that.
  std::string in = "00 B0 40 7F";
  // One event takes 12 characters and the closing null, so 16 are enough.
  char e[16];
  // Counting from 0, i = 127 is the note-off that finds the table full; the two after it show that
  // copying goes on once the press has been given up.
  for (int i = 0; i < 130; ++i) {
    // The remainder keeps the key a valid data byte: i = 128 and 129 give the keys 00 and 01
    // again, where 80 hex would read as a status.
    std::snprintf(e, sizeof e, " 00 80 %02X 40", i % 128);
    in += e;
  }
  in += " 00 90 05 40 10 B0 40 00 00 80 05 40 00 FF 2F 00";
  Conversion r = Convert(Smf(0, {in}), Rules("p"));
  ASSERT_EQ(r.pass1, kPassOk);
  EXPECT_EQ(Hex(r.intermediate), Hex(Smf(0, {in})));
}

// While no note sounds on a channel, a change is held back as a marker, since only the next
// note-on shows which value counts. In the first case 64 stays a marker and 50 comes back where it
// stood, so the final delta is 05 + 10 = 15 hex. Each controller and the pitch bend have a last
// value of their own, so several changes can return before one note.
TEST(ChannelRules, Innoteoff) {
  // Sounding is tracked by key, not by a plain count of note-offs: a second note-off for 3C must
  // not silence 3E. A released note still counts for the length of its release, and a key held by
  // the pedal until the pedal goes up. A change 5 ticks behind the pedal's release is therefore
  // written, while one 100000 ticks later waits for a note-on that does not come.
  const Case cases[] = {
      {"only the last change of a silence returns, at its place", "innoteoff",
       {"05 B0 07 64 10 B0 07 50 10 90 3C 64 10 80 3C 40 00 FF 2F 00"},
       {"05 B0 4F 00 10 B0 07 50 10 90 3C 64 10 80 3C 40 00 FF 2F 00"},
       {"15 B0 07 50 10 90 3C 64 10 80 3C 40 00 FF 2F 00"}},
      {"no note-on follows: all stay markers", "innoteoff", {"05 B0 07 64 10 B0 07 50 00 FF 2F 00"},
       {"05 B0 4F 00 10 B0 4F 00 00 FF 2F 00"}, {"15 FF 2F 00"}},
      {"a note-on of another channel restores nothing", "innoteoff", {"00 B0 07 64 00 91 3C 64 00 FF 2F 00"},
       {"00 B0 4F 00 00 91 3C 64 00 FF 2F 00"}, {"00 91 3C 64 00 FF 2F 00"}},
      {"pitch bend in silence and while a note sounds", "innoteoff",
       {"00 E0 00 50 05 E0 00 55 10 90 3C 64 10 E0 00 60 10 80 3C 40 00 FF 2F 00"},
       {"00 B0 4F 00 05 E0 00 55 10 90 3C 64 10 E0 00 60 10 80 3C 40 00 FF 2F 00"},
       {"05 E0 00 55 10 90 3C 64 10 E0 00 60 10 80 3C 40 00 FF 2F 00"}},
      {"several held back, running status among them", "innoteoff",
       {"00 B0 07 10 01 0A 20 02 E0 00 30 03 B0 07 40 04 90 3C 64 00 FF 2F 00"},
       {"00 B0 4F 00 01 B0 0A 20 02 E0 00 30 03 B0 07 40 04 90 3C 64 00 FF 2F 00"},
       {"01 B0 0A 20 02 E0 00 30 03 B0 07 40 04 90 3C 64 00 FF 2F 00"}},
      {"a repeat in silence leaves the first change to return", "innoteoff,delmulti",
       {"00 B0 07 10 00 B0 07 10 00 90 3C 64 00 FF 2F 00"}, {"00 B0 07 10 00 B0 4F 00 00 90 3C 64 00 FF 2F 00"},
       {"00 B0 07 10 00 90 3C 64 00 FF 2F 00"}},
      // 100000 ticks (86 8D 20) at 480 a quarter and 120 quarters a minute
      // are 104 s, past every release.
      {"a note-off for a key that does not sound counts for nothing", "innoteoff",
       {"00 80 3C 40 00 90 3E 64 10 E0 00 50 10 80 3E 40 86 8D 20 B0 0A 20 00 FF 2F 00"},
       {"00 80 3C 40 00 90 3E 64 10 E0 00 50 10 80 3E 40 86 8D 20 B0 4F 00 00 FF 2F 00"},
       {"00 80 3C 40 00 90 3E 64 10 E0 00 50 10 80 3E 40 86 8D 20 FF 2F 00"}},
      {"a change in a note's release is heard; one past every release waits", "innoteoff",
       {"00 90 3C 64 10 80 3C 40 10 B0 07 50 86 8D 20 B0 07 40 00 FF 2F 00"},
       {"00 90 3C 64 10 80 3C 40 10 B0 07 50 86 8D 20 B0 4F 00 00 FF 2F 00"},
       {"00 90 3C 64 10 80 3C 40 10 B0 07 50 86 8D 20 FF 2F 00"}},
      // At 5 s a quarter, 10000 ticks (CE 10) are 104 s.
      {"the release is timed through the tempo map", "innoteoff",
       {"00 FF 51 03 4C 4B 40 00 90 3C 64 10 80 3C 40 CE 10 B0 07 40 00 FF 2F 00"},
       {"00 FF 51 03 4C 4B 40 00 90 3C 64 10 80 3C 40 CE 10 B0 4F 00 00 FF 2F 00"},
       {"00 FF 51 03 4C 4B 40 00 90 3C 64 10 80 3C 40 CE 10 FF 2F 00"}},
      {"a doubled note-off leaves the other key sounding", "innoteoff",
       {"00 90 3C 64 00 90 3E 64 10 80 3C 40 00 80 3C 40 10 B0 0B 50 10 80 3E 40 00 FF 2F 00"},
       {"00 90 3C 64 00 90 3E 64 10 80 3C 40 00 80 3C 40 10 B0 0B 50 10 80 3E 40 00 FF 2F 00"},
       {"00 90 3C 64 00 3E 64 10 80 3C 40 00 3C 40 10 B0 0B 50 10 80 3E 40 00 FF 2F 00"}},
      {"data entry, its increments and sustain are never held back", "innoteoff",
       {"00 B0 06 02 00 B0 26 05 00 B0 60 00 00 B0 61 00 00 B0 40 7F 00 B0 40 00 00 FF 2F 00"},
       {"00 B0 06 02 00 B0 26 05 00 B0 60 00 00 B0 61 00 00 B0 40 7F 00 B0 40 00 00 FF 2F 00"},
       {}},
      {"a setup track on the channel of the notes keeps its values", "innoteoff",
       {"00 B0 07 64 00 B0 07 50 00 FF 2F 00", "00 90 3C 64 00 FF 2F 00"},
       {"00 B0 07 64 00 B0 07 50 00 FF 2F 00", "00 90 3C 64 00 FF 2F 00"}, {}},
      {"a change in the pedal's tail is heard", "innoteoff",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 05 B0 0B 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 05 B0 0B 50 20 B0 40 00 00 FF 2F 00"}, {}},
      {"a key released under the pedal still sounds", "p,innoteoff",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 05 B0 07 50 20 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 05 B0 07 50 20 B0 4F 00 00 90 3C 00 00 FF 2F 00"},
       {"00 90 3C 64 15 B0 07 50 20 90 3C 00 00 FF 2F 00"}},
      {"the release of the pedal's notes begins when it goes up", "p,innoteoff",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 05 B0 07 50 86 8D 20 B0 07 40 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 20 B0 4F 00 00 90 3C 00 05 B0 07 50 86 8D 20 B0 4F 00 00 FF 2F 00"},
       {"00 90 3C 64 30 3C 00 05 B0 07 50 86 8D 20 FF 2F 00"}},
  };
  for (const Case& c : cases) Check(c);
}

// Controller 121 (Reset All Controllers) and the system resets set what
// the rules know of a channel as a player's reset does; a system reset
// acts on every channel at its time, whichever track holds it.
TEST(ChannelRules, Resets) {
  // A GS reset as it stands in a track: F0, then the length 0A, which counts the ten bytes behind
  // it including F7. The 41 before F7 is the checksum: 40 + 00 + 7F + 00 + 41 is 100 hex, a
  // multiple of 128. The string holds no delta time, so each use puts its own in front.
  const std::string gs = "F0 0A 41 10 42 12 40 00 7F 00 41 F7";
  // A note-off that a reset sets free stands behind the reset at delta 0, because the pedal holds
  // the note until then. The pedal release that follows finds the pedal already up and still
  // becomes a marker. In the final file that note-off needs its full status again, since a control
  // change or an exclusive message stands between it and the last note-on.
  const Case cases[] = {
      {"a repeat after 121 stays; volume, which 121 keeps, repeats", "delmulti",
       {"00 B0 0B 0D 00 B0 07 64 00 B0 79 00 00 B0 0B 0D 00 B0 07 64 00 FF 2F 00"},
       {"00 B0 0B 0D 00 B0 07 64 00 B0 79 00 00 B0 0B 0D 00 B0 4F 00 00 FF 2F 00"},
       {"00 B0 0B 0D 00 B0 07 64 00 B0 79 00 00 B0 0B 0D 00 FF 2F 00"}},
      {"121 on another channel: a true repeat goes", "delmulti",
       {"00 B0 0B 0D 00 B1 79 00 00 B0 0B 0D 00 FF 2F 00"}, {"00 B0 0B 0D 00 B1 79 00 00 B0 4F 00 00 FF 2F 00"},
       {"00 B0 0B 0D 00 B1 79 00 00 FF 2F 00"}},
      {"after 121 pitch bend is unknown and no parameter number is selected", "delmulti",
       {"00 E0 00 40 00 B0 63 01 00 B0 62 08 00 B0 06 02 00 B0 79 00 00 E0 00 40 00 B0 06 02 00 FF 2F 00"},
       {"00 E0 00 40 00 B0 63 01 00 B0 62 08 00 B0 06 02 00 B0 79 00 00 E0 00 40 00 B0 06 02 00 FF 2F 00"},
       {}},
      {"p: 121 lifts the pedal, the held note-off follows it", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 B0 79 00 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 10 B0 79 00 00 90 3C 00 10 B0 4F 00 00 FF 2F 00"},
       {"00 90 3C 64 20 B0 79 00 00 90 3C 00 10 FF 2F 00"}},
      {"innoteoff: after 121 the pedal is up and the channel silent", "innoteoff",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 B0 79 00 86 8D 20 B0 07 50 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 B0 79 00 86 8D 20 B0 4F 00 00 FF 2F 00"},
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 B0 79 00 86 8D 20 FF 2F 00"}},
      // Modulation is set by 121: it goes; reverb is not: it comes back
      // before the 121; volume is kept by 121: it waits for the note.
      {"innoteoff: values held back over 121", "innoteoff",
       {"00 B0 01 20 00 B0 07 50 00 B0 5B 40 00 B0 79 00 10 90 3C 64 10 80 3C 40 00 FF 2F 00"},
       {"00 B0 4F 00 00 B0 07 50 00 B0 5B 40 00 B0 79 00 10 90 3C 64 10 80 3C 40 00 FF 2F 00"},
       {"00 B0 07 50 00 B0 5B 40 00 B0 79 00 10 90 3C 64 10 80 3C 40 00 FF 2F 00"}},
      {"p: a system reset lifts the pedal, the held note-off follows it", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 " + gs + " 10 B0 40 00 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 10 " + gs + " 00 90 3C 00 10 B0 4F 00 00 FF 2F 00"},
       {"00 90 3C 64 20 " + gs + " 00 90 3C 00 10 FF 2F 00"}},
      {"p: a pedal pressed after a reset of its tick holds", "p",
       {"00 " + gs + " 00 B0 40 7F 00 90 3C 64 10 80 3C 40 10 B0 40 00 00 FF 2F 00"},
       {"00 " + gs + " 00 B0 4F 00 00 90 3C 64 10 B0 4F 00 10 B0 4F 00 00 90 3C 00 00 FF 2F 00"},
       {"00 " + gs + " 00 90 3C 64 20 3C 00 00 FF 2F 00"}},
      {"innoteoff: a system reset sets every value held back", "innoteoff",
       {"00 B0 5B 40 00 F0 05 7E 7F 09 01 F7 10 90 3C 64 00 FF 2F 00"},
       {"00 B0 4F 00 00 F0 05 7E 7F 09 01 F7 10 90 3C 64 00 FF 2F 00"},
       {"00 F0 05 7E 7F 09 01 F7 10 90 3C 64 00 FF 2F 00"}},
  };
  for (const Case& c : cases) Check(c);

  // Each system reset makes even volume unknown; other exclusive messages do not.
  const struct {
    const char* name;
    // With its length byte but without a delta time, so that it can be set between the two volume
    // changes below.
    std::string sysex;
    // True where the volume sent again must stay. The false rows make sure that an exclusive
    // message is not taken for a reset by its kind alone: GM System Off differs from GM System On
    // in one byte, 02 for 01.
    bool reset;
  } messages[] = {
      {"GM System On", "F0 05 7E 7F 09 01 F7", true},
      {"GM2 System On", "F0 05 7E 7F 09 03 F7", true},
      {"GS reset", gs, true},
      {"GS reset to broadcast", "F0 0A 41 7F 42 12 40 00 7F 00 41 F7", true},
      {"XG System On", "F0 08 43 10 4C 00 00 7E 00 F7", true},
      {"GM System Off", "F0 05 7E 7F 09 02 F7", false},
      {"GS master volume", "F0 0A 41 10 42 12 40 00 04 64 58 F7", false},
  };
  for (const auto& m : messages) {
    // Volume is the controller to test with because controller 121 keeps it: a message handled
    // merely like 121 would let the repeat go and fail here.
    const std::string in = "00 B0 07 64 00 " + m.sysex + " 00 B0 07 64 00 FF 2F 00";
    const std::string gone = "00 B0 07 64 00 " + m.sysex + " 00 B0 4F 00 00 FF 2F 00";
    // For a message that is no reset, the second volume change is a marker in the intermediate
    // file and absent from the final one; its delta of 0 adds nothing to the end-of-track event.
    Check({m.name, "delmulti", {in}, {m.reset ? in : gone},
           {m.reset ? in : "00 B0 07 64 00 " + m.sysex + " 00 FF 2F 00"}});
  }

  // Format 1: the reset stands in track 0, the music in track 1.
  const Case tracks[] = {
      {"a repeat after a GS reset in another track stays, one before it goes", "delmulti",
       {"10 " + gs + " 00 FF 2F 00", "00 B0 0B 0D 08 B0 0B 0D 10 B0 0B 0D 00 FF 2F 00"},
       {"10 " + gs + " 00 FF 2F 00", "00 B0 0B 0D 08 B0 4F 00 10 B0 0B 0D 00 FF 2F 00"},
       {"10 " + gs + " 00 FF 2F 00", "00 B0 0B 0D 18 B0 0B 0D 00 FF 2F 00"}},
      {"a reset acts before the events of its own tick", "delmulti",
       {"08 " + gs + " 00 FF 2F 00", "00 B0 0B 0D 08 B0 0B 0D 00 FF 2F 00"},
       {"08 " + gs + " 00 FF 2F 00", "00 B0 0B 0D 08 B0 0B 0D 00 FF 2F 00"}, {}},
      // The reset at tick 25 lifts the pedal: the held note-off is written
      // there, between the note-off at 16 and the pedal's release at 48.
      {"p: a GS reset in another track writes the held note-offs at its tick", "p",
       {"19 " + gs + " 00 FF 2F 00", "00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 00 FF 2F 00"},
       {"19 " + gs + " 00 FF 2F 00", "00 B0 4F 00 00 90 3C 64 10 B0 4F 00 09 90 3C 00 17 B0 4F 00 00 FF 2F 00"},
       {"19 " + gs + " 00 FF 2F 00", "00 90 3C 64 19 3C 00 17 FF 2F 00"}},
      // Track 0 holds the music here: its note-off at 16 comes before the
      // reset of track 1 at 16, which lifts the pedal after it.
      {"p: a reset in a higher track acts after the events of its tick", "p",
       {"00 B0 40 7F 00 90 3C 64 10 80 3C 40 20 B0 40 00 00 FF 2F 00", "10 " + gs + " 00 FF 2F 00"},
       {"00 B0 4F 00 00 90 3C 64 10 B0 4F 00 00 90 3C 00 20 B0 4F 00 00 FF 2F 00", "10 " + gs + " 00 FF 2F 00"},
       {"00 90 3C 64 10 3C 00 20 FF 2F 00", "10 " + gs + " 00 FF 2F 00"}},
  };
  // Resets are placed by absolute time, and at the same tick by track number. In the first case
  // the changes stand at 0, 8 and 24 and the reset at 16, so only the one at 8 is a repeat. Where
  // a note-off is inserted at the reset's tick, the delta around it is split: 20 hex becomes 09
  // and 17, so later events keep their times.
  for (const Case& c : tracks) Check(c, 1);
}

// The marker takes the channel of the event it replaces, so D5 40 leaves B5 4F 00, one byte longer
// than the event itself. Each of the two rules must leave the other kind of pressure alone.
TEST(ChannelRules, PressureAndProgramChange) {
  // The program change case turns on all the rules these tests use: even a program sent three
  // times stays, delmulti included. Only pass 2 touches it, by leaving out the repeated C0.
  const Case cases[] = {
      {"delcp", "delcp", {"00 D0 40 00 D5 40 00 A0 3C 40 00 FF 2F 00"},
       {"00 B0 4F 00 00 B5 4F 00 00 A0 3C 40 00 FF 2F 00"}, {"00 A0 3C 40 00 FF 2F 00"}},
      {"delkp", "delkp", {"00 A0 3C 40 00 A3 3C 40 00 D0 40 00 FF 2F 00"},
       {"00 B0 4F 00 00 B3 4F 00 00 D0 40 00 FF 2F 00"}, {"00 D0 40 00 FF 2F 00"}},
      {"program change always copied", "delcp,delkp,p,delmulti,innoteoff,delnoteoff",
       {"00 C0 05 00 C0 05 00 05 00 FF 2F 00"}, {"00 C0 05 00 C0 05 00 05 00 FF 2F 00"},
       {"00 C0 05 00 05 00 05 00 FF 2F 00"}},
  };
  for (const Case& c : cases) Check(c);
}

// The tracks before the first listed one (track 0 of format 1, tracks 0 and
// 1 of format 2) take the rules the user chose, like every other track.
TEST(ChannelRules, UnlistedTracksTakeTheChosenRules) {
  // A note-off and both kinds of pressure on channel 0, so that a rule wrongly on, or wrongly left
  // out, changes bytes in this track.
  const std::string music = "00 90 3C 40 00 D0 40 00 A0 3C 20 10 80 3C 40 00 D0 40 00 FF 2F 00";
  // Notes on channel 1 only, apart from the channel of the other track body.
  const std::string rest = "00 91 3E 40 10 81 3E 40 00 FF 2F 00";
  for (int format : {1, 2}) {
    SCOPED_TRACE(format);
    // The second track carries the pressure events only in format 2, where it too comes before the
    // first listed track.
    std::vector<std::string> tracks = {music, format == 2 ? music : rest, rest};
    // No rules: every event stays; only running status changes bytes.
    std::vector<std::string> none = {"00 90 3C 40 00 D0 40 00 A0 3C 20 10 80 3C 40 00 D0 40 00 FF 2F 00",
                                     format == 2 ? "00 90 3C 40 00 D0 40 00 A0 3C 20 10 80 3C 40 00 D0 40 00 FF 2F 00"
                                                 : rest,
                                     rest};
    // The input also serves as the expected intermediate file. No two neighbouring events in these
    // tracks share a status, so pass 2 finds nothing to leave out and the final bytes are the same
    // too.
    Check({"no rules", "", tracks, tracks, none}, format);
    // delnoteoff: the note-offs become note-ons, the pressure stays.
    const std::string kept = "00 90 3C 40 00 D0 40 00 A0 3C 20 10 90 3C 00 00 D0 40 00 FF 2F 00";
    // Both events now have the status 91, so pass 2 drops the second one. The music track keeps
    // its second 90, because pressure events stand between its notes.
    const std::string keptRest = "00 91 3E 40 10 91 3E 00 00 FF 2F 00";
    Check({"delnoteoff", "delnoteoff", tracks, {kept, format == 2 ? kept : keptRest, keptRest},
           {kept, format == 2 ? kept : "00 91 3E 40 10 3E 00 00 FF 2F 00", "00 91 3E 40 10 3E 00 00 FF 2F 00"}},
          format);
  }
}

TEST(ChannelRules, DataBytesFrom80AreCopiedUntouched) {
  // Each event has a data byte of 80 hex or more and is one that a rule would otherwise change:
  // repeats for delmulti, pressure for delcp and delkp, a note-off for delnoteoff. With every one
  // of these rules on, the broken values must neither be rewritten nor turned into markers.
  const char* body = "00 B0 07 85 00 B0 07 85 00 D0 90 00 80 3C 90 00 A0 3C 81 00 E0 80 40 00 E0 80 40 00 FF 2F 00";
  // The two pitch bends at the end would normally share one status. Without the second E0, the
  // byte behind the delta time would be 80, which a reader would take for a note-off status.
  Check({"all rules", "delcp,delkp,p,delmulti,innoteoff,delnoteoff", {body}, {body},
         {body}});  // pass 2 keeps the status before a data byte of 80 or above
}

}  // namespace
}  // namespace velmora::test
