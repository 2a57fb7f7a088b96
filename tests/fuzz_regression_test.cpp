// Inputs on which the fuzzer (tests/fuzz/fuzz_convert.cpp) found a fault,
// each replayed through the same invariant checks: the result is a
// well-formed SMF and, with no rules, holds every event at its time.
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

}  // namespace
}  // namespace velmora::test
