// The Amstrad CPC record reader on a data block's payload: first the fuzzer's bytes as they
// are, then rebuilt as a record with correct CRCs (sync byte, 256-byte segments each with
// its CRC, 4-byte trailer), so the header and data decoding is reached past the checks.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "tzx/tap/cpc.h"
#include "tzx/tap/crc_reader.h"

namespace zarvel {
namespace {

std::vector<std::uint8_t> with_crcs(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSegment = CrcReader::kSegmentSize;
  std::vector<std::uint8_t> record;
  if (bytes.empty()) return record;
  record.push_back(bytes[0]);
  const std::span<const std::uint8_t> body = bytes.subspan(1);
  for (std::size_t start = 0; start < body.size(); start += kSegment) {
    std::array<std::uint8_t, kSegment> segment{};
    const std::size_t n = std::min(kSegment, body.size() - start);
    std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(start), n, segment.begin());
    const std::uint16_t crc = cpc_crc(segment);
    record.insert(record.end(), segment.begin(), segment.end());
    record.push_back(static_cast<std::uint8_t>(crc >> 8));
    record.push_back(static_cast<std::uint8_t>(crc));
  }
  record.insert(record.end(), 4, 0xFF);
  return record;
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
