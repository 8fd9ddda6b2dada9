// libFuzzer's entry for one target, chosen when compiling (ZARVEL_FUZZ_TARGET).
#include <cstddef>
#include <cstdint>

#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarvel::fuzz::ZARVEL_FUZZ_TARGET({data, size});
  return 0;
}
