// The Amstrad CPC record reader on a data block's payload: first the fuzzer's bytes as they
// are, then rebuilt as a record with correct CRCs (sync byte, 256-byte segments each with
// its CRC, 4-byte trailer), so the header and data decoding is reached past the checks.
#include <cstdint>
#include <span>
#include <vector>

#include "cpc/cpc.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "support/cpc_record_builder.h"

namespace zarvel {
namespace {

std::vector<std::uint8_t> with_crcs(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {};
  return testing::make_cpc_record(bytes[0], bytes.subspan(1));
}

void check(std::span<const std::uint8_t> payload) {
  const auto line = cpc_detail_line(payload);
  if (line) fuzz::require(!fuzz::has_control_bytes(*line), "a control byte in a CPC line");
}

}  // namespace

namespace fuzz {

void cpc_record_target(std::span<const std::uint8_t> bytes) {
  check(bytes);
  check(with_crcs(bytes));
}

}  // namespace fuzz
}  // namespace zarvel
