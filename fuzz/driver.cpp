// libFuzzer driver around one entry of fuzz/entries; VISTRELL_FUZZ_ENTRY
// names it. A broken expectation stops the run like a crash does.
#include <cstdio>
#include <cstdlib>

#include "fuzz/entries/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int bad = vistrell::fuzz::VISTRELL_FUZZ_ENTRY(data, size);
  if (bad != 0) {
    std::fprintf(stderr, "fuzz entry: expectation %d broken\n", bad);
    std::abort();
  }
  return 0;
}
