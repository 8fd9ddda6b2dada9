// libFuzzer's entry for one target, chosen when compiling (ZARVEL_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarvel::fuzz::ZARVEL_FUZZ_TARGET({data, size});
  return 0;
}

// One input allocates and frees small blocks by the thousand and lives a millisecond, so the
// sanitizer's defaults (a 256 MiB quarantine, filling every allocation, a 30-frame stack kept
// for each) cost more than the code under test. A few MiB of quarantine still hold everything
// one input frees; ASAN_OPTIONS overrides these, e.g. for a full allocation stack on a finding.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=8:max_malloc_fill_size=0:malloc_context_size=4";
}
