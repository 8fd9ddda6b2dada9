/*
 * Reads a payload as a 3-byte length followed by that many bytes, and counts its one and zero bits
 * on demand. The counts are kept beside the bytes in the shared object and worked out once, at the
 * first bit_counts call.
 */
#include "record/data.h"

#include <algorithm>
#include <bit>

#include "record/record_reader.h"

namespace zarvel {

DataPayload::DataPayload(std::vector<std::uint8_t> bytes, std::uint8_t used_bits)
    : shared_(std::make_shared<Shared>()) {
  shared_->bytes = std::move(bytes);
  shared_->used_bits = used_bits;
}

const BitCounts& DataPayload::bit_counts() const {
  std::call_once(shared_->once, [shared = shared_.get()] {
    const std::span<const std::uint8_t> bytes = shared->bytes;
    // The counts keep their initial values here; the code below needs a last byte.
    if (bytes.empty()) return;
    const unsigned last_bits = std::min<unsigned>(shared->used_bits, 8);
    std::uint64_t ones = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) ones += std::popcount(bytes[i]);
    // The used bits are the high ones: 3 gives 0xFF00 >> 3 = 0x1FE0, cut to 0xE0.
    const auto last_mask = static_cast<std::uint8_t>(0xFF00u >> last_bits);
    ones += std::popcount(static_cast<std::uint8_t>(bytes.back() & last_mask));
    shared->counts.bits = 8 * (static_cast<std::uint64_t>(bytes.size()) - 1) + last_bits;
    shared->counts.ones = ones;
    shared->counts.zeros = shared->counts.bits - ones;
  });
  return shared_->counts;
}

ReadResult<DataPayload> read_DataPayload(TapeReader& reader, std::uint8_t used_bits) {
  RecordReader record(reader, "DataPayload");
  std::uint32_t length = 0;
  std::vector<std::uint8_t> data;
  // The length must be read first, as read_bytes takes it; || keeps that order and skips the data
  // if the length fails.
  if (!record.field("length", reader.read_u24(), length) ||
      !record.field("data", reader.read_bytes(length), data)) {
    return record.failure();
  }
  return DataPayload(std::move(data), used_bits);
}

}  // namespace zarvel
