// libFuzzer target: the scan and both passes on any input must end, stay
// inside their buffers and produce a well-formed SMF, the same whether the
// passes take runs of events from their buffers or go event by event; with
// no rules the events must come through unchanged. A hash of each input
// picks its rule set and buffers (tests/fuzz/smf_check.cpp). Everything
// runs on memory streams: no file is written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/smf_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The program's one checker: what it reads stays allocated from input to input.
  static velmora::fuzz::Checker checker;
  std::string fault = checker.CheckInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
