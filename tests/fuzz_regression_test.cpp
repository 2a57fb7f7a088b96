// Inputs on which the fuzzer (tests/fuzz/fuzz_convert.cpp) found a fault,
// each replayed through the same invariant checks: the result is a
// well-formed SMF and, with no rules, holds every event at its time. And
// the checks themselves: each fault of a result is named.
#include <gtest/gtest.h>

#include "tests/fuzz/smf_check.h"
#include "tests/test_support.h"

namespace velmora::test {
namespace {

using fuzz::Rules;

struct Fixture {
  const char* name;
  std::string hex;
};

const std::string kHeader0 = "4D546864 00000006 0000 0001 0060";  // format 0, one track

const Fixture kFixtures[] = {
    // A last track cut off by the end of the input is not listed by the
    // scan; it was converted with every rule on, whatever the Settings
    // said: with no rules its repeated controller value went.
    {"cut_track_takes_settings_rules", kHeader0 + "4D54726B 00000010 00 B0 07 40 10 B0 07 40"},
    // An end-of-track event with a length byte other than 0 was copied as
    // it was, so the result's track did not end with FF 2F 00.
    {"eot_length_byte", kHeader0 + "4D54726B 00000004 00 FF 2F 05"},
    // As the fuzzer found it: the end-of-track event under running status FF
    // at the start of a track, with length BC.
    {"eot_length_byte_fuzzed", "4d546864000000060000000101e04d54726b0000b923002fbc"},
    // Pass 2 left out the status of a note-on whose first data byte is 85,
    // so a reader took 85 for a status byte.
    {"status_before_data_80", kHeader0 + "4D54726B 0000000C 00 90 3C 40 00 90 85 40 00 FF 2F 00"},
    {"status_before_data_80_fuzzed", "4d546864000000060001000301804d54726b0e005e7f31804c40149085 00"},
    // A controller 79 with a data byte of 80 or above was copied without
    // making the next event carry its status; pass 2 dropped it and read
    // the running-status event after it with the wrong status.
    {"cc79_bad_data", kHeader0 + "4D54726B 0000000F 00 90 3C 40 00 B0 4F 90 00 07 20 00 FF 2F 00"},
    {"cc79_bad_data_fuzzed", "4d546864000000060100000000784d54726b009d4f4349b54fd6462a54"},
    // Quantities of more than four bytes (a delta time, a meta length, an
    // exclusive length) were copied as they were, which no SMF reader takes.
    {"long_quantities", kHeader0 + "4D54726B 00000018 81 80 80 80 00 90 3C 40 00 FF 01 80 80 80 80 01 41 "
                                   "00 F0 80 80 80 80 01 F7 00 FF 2F 00"},
    // A foreign chunk between the header and the first track is kept where
    // it stands; the check took such a file for no SMF at all.
    {"foreign_chunk_before_track", kHeader0 + "4A756E6B 00000004 41424344 4D54726B 0000000C 00 90 3C 40 10 80 3C 40 00 FF 2F 00"},
};

TEST(FuzzRegression, FoundInputsKeepEveryInvariant) {
  ScratchDir dir;
  fuzz::Checker checker;
  // In memory: as the product buffers, with the event-by-event run through
  // one-byte buffers; and through buffers of a few bytes, as the fuzzer may.
  const fuzz::Buffers kBuffers[] = {{0, 1}, {16, 7}};
  for (const Fixture& f : kFixtures) {
    Bytes input = FromHex(f.hex);
    for (Rules rules : {Rules::kAll, Rules::kNone, Rules::kAllKeepMac}) {
      SCOPED_TRACE(std::string(f.name) + " with rules " + std::to_string(static_cast<int>(rules)));
      EXPECT_EQ(checker.CheckConversion(input, rules, dir.path()), "") << "on files";
      for (const fuzz::Buffers& buffers : kBuffers) {
        EXPECT_EQ(checker.CheckConversion(input.data(), input.size(), rules, buffers), "")
            << "in memory, buffers " << buffers.window << " and " << buffers.slowWindow;
      }
    }
  }
}

TEST(FuzzCheck, NamesWhatAConversionBroke) {
  const std::string source = kHeader0 + "4D54726B 0000000C 00 90 3C 40 60 80 3C 40 00 FF 2F 00";
  const std::string track = "4D54726B 0000000C ";
  const struct {
    const char* name;
    Rules rules;
    std::string fin;
    std::string fault;
  } cases[] = {
      {"nothing: every event where it was", Rules::kNone, source, ""},
      {"nothing: a note-off as a note-on of velocity 0, with all rules", Rules::kAll,
       kHeader0 + "4D54726B 0000000B 00 90 3C 40 60 3C 00 00 FF 2F 00", ""},
      {"a note-off moved", Rules::kNone, kHeader0 + track + "00 90 3C 40 50 80 3C 40 10 FF 2F 00",
       "event 1 in track 0: want @96 80 3C 40, got @80 80 3C 40"},
      {"a note-off lost", Rules::kNone, kHeader0 + "4D54726B 00000008 00 90 3C 40 60 FF 2F 00",
       "event count in track 0: want 2, got 1"},
      {"the track's end moved", Rules::kNone, kHeader0 + track + "00 90 3C 40 60 80 3C 40 01 FF 2F 00",
       "end of track in track 0: want @96, got @97"},
      {"an end-of-track event with a length of 1", Rules::kAll,
       kHeader0 + track + "00 90 3C 40 60 80 3C 40 00 FF 2F 01",
       "final file: an end-of-track event with a length other than 0"},
      {"a track that runs past its chunk", Rules::kAll,
       kHeader0 + "4D54726B 00000008 00 90 3C 40 60 80 3C 40 00 FF 2F 00",
       "final file: a track that does not end with its end-of-track event"},
      {"pass 1's marker left", Rules::kAll, kHeader0 + track + "00 90 3C 40 60 B0 4F 00 00 FF 2F 00",
       "controller 79 left in final track 0"},
      {"another division", Rules::kAll,
       "4D546864 00000006 0000 0001 0078" + track + "00 90 3C 40 60 80 3C 40 00 FF 2F 00",
       "final header differs from the source's"},
      {"a track added", Rules::kAll,
       "4D546864 00000006 0000 0002 0060" + track +
           "00 90 3C 40 60 80 3C 40 00 FF 2F 00 4D54726B 00000004 00 FF 2F 00",
       "track count: source 1, final 2"},
  };
  fuzz::Checker checker;
  const Bytes input = FromHex(source);
  const std::string_view in(reinterpret_cast<const char*>(input.data()), input.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fuzz::Run run;
    run.pass1 = run.pass2 = kPassOk;
    run.fin = FromHex(c.fin);
    run.scanned = run.reported = 1;
    EXPECT_EQ(checker.CheckRun(in, c.rules, run), c.fault);
  }

  // What the scan, pass 2's reports and the event-by-event loops did.
  fuzz::Run run;
  run.pass1 = run.pass2 = kPassOk;
  run.fin = input;
  run.scanned = run.reported = 1;
  fuzz::Run slow = run;
  slow.fin.back() = 0x01;
  EXPECT_EQ(checker.CheckRun(in, Rules::kNone, run, &slow),
            "pass 2: the fast path and the event-by-event loop differ");
  run.scanned = 0;
  EXPECT_EQ(checker.CheckRun(in, Rules::kNone, run), "scan counted 0 tracks");
  run.scanned = 1;
  run.reported = -1;
  EXPECT_EQ(checker.CheckRun(in, Rules::kNone, run), "track reports out of order");
  EXPECT_EQ(checker.CheckRun("MThx", Rules::kNone, run), "pass 1 gave -1 for a non-SMF");
}

}  // namespace
}  // namespace velmora::test
