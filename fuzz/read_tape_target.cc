// Reads a tape from the fuzzer's bytes and lists it as `inspect -w` does; the listing must
// hold no control byte but line breaks, whatever the tape's texts.
#include <stdio.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/inspect.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "waveform/config.h"

namespace zarvel::fuzz {

void read_tape_target(std::span<const std::uint8_t> bytes) {
  const auto tape = read_tape(bytes);
  if (!tape) return;
  static const ConfigRef config = make_config();

  char* listing = nullptr;
  std::size_t length = 0;
  std::FILE* out = ::open_memstream(&listing, &length);
  require(out != nullptr, "cannot open a memory stream");
  const Result<> result = inspect("fuzz.tzx", config, true, *tape, out);
  std::fclose(out);
  require(result.has_value(), "inspect failed on a memory stream");
  require(!has_control_bytes(std::string_view(listing, length)), "a control byte in the listing");
  std::free(listing);
}

}  // namespace zarvel::fuzz
