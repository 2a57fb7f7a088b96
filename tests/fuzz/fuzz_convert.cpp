// libFuzzer target: the scan and both passes on any input must end, stay
// inside their buffers and produce a well-formed SMF, the same whether the
// passes take runs of events from their buffers or go event by event; with
// no rules the events must come through unchanged (tests/fuzz/smf_check.cpp).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/smf_check.h"

namespace {

// One scratch folder per process, removed at exit.
std::string scratch;

void RemoveScratch() {
  for (const char* name : {"/in.mid", "/mid.tmp", "/out.tmp", "/mid2.tmp", "/out2.tmp"})
    std::remove((scratch + name).c_str());
  std::remove(scratch.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-fuzz-XXXXXX";
  if (!mkdtemp(&tmpl[0])) {
    std::perror("mkdtemp");
    std::abort();
  }
  scratch = tmpl;
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  std::string fault = velmora::fuzz::CheckInput(input, scratch);
  if (!fault.empty()) {
    std::fprintf(stderr, "invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
