// The invariants that a conversion must keep whatever its input, checked by
// a reader of its own (not the engine's): shared by the fuzz target and by
// the regression test that replays what the fuzzer found.
#ifndef VELMORA_TESTS_FUZZ_SMF_CHECK_H
#define VELMORA_TESTS_FUZZ_SMF_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::fuzz {

enum class Rules {
  kAll,          // every rule on, MacBinary header left out (mac = -1)
  kNone,         // every rule off, MacBinary header kept in pass 1 (mac = 0)
  kAllKeepMac,   // every rule on but mac = 0
};

// Runs the scan and both passes on `input` with `rules` as the job does, and
// checks the outcome. Returns "" when every invariant holds, otherwise what
// broke. The passes run in memory, or, given a folder `dir` (which must
// exist), on files in it as in the product.
std::string CheckConversion(const std::vector<uint8_t>& input, Rules rules, const std::string& dir = "");

// What the fuzzer runs per input, in memory: all rules, then no rules or
// all rules with mac = 0, chosen by a byte of the input.
std::string CheckInput(const std::vector<uint8_t>& input);

}  // namespace velmora::fuzz

#endif
