// The data bytes of a data block, held once in an immutable shared buffer.
#ifndef ZARVEL_RECORD_DATA_H_
#define ZARVEL_RECORD_DATA_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "record/read_error.h"
#include "record/tape_reader.h"

namespace zarvel {

// Bits played from a payload and how many of them are 1.
struct BitCounts {
  std::uint64_t bits = 0;
  std::uint64_t ones = 0;
  std::uint64_t zeros = 0;
};

// A cheap handle: copies share the bytes and the bit statistics. Thread-safe to read.
class DataPayload {
 public:
  DataPayload() : DataPayload(std::vector<std::uint8_t>{}, 8) {}
  DataPayload(std::vector<std::uint8_t> bytes, std::uint8_t used_bits);

  std::span<const std::uint8_t> bytes() const { return shared_->bytes; }
  std::uint32_t length() const { return static_cast<std::uint32_t>(shared_->bytes.size()); }
  // Bits used in the last byte, as the record gave it (any value 0 to 255).
  std::uint8_t used_bits() const { return shared_->used_bits; }

  // Played bits are 8 × bytes + used_bits − 8, taken only from bytes that exist: a payload
  // of no bytes plays none, and a used_bits above 8 counts as 8. Computed once.
  const BitCounts& bit_counts() const;
  // Played bit `index` (most significant first); requires index < bit_counts().bits.
  bool bit(std::uint64_t index) const {
    return (shared_->bytes[index >> 3] >> (7 - (index & 7))) & 1;
  }

 private:
  struct Shared {
    std::vector<std::uint8_t> bytes;
    std::uint8_t used_bits;
    std::once_flag once;
    BitCounts counts;
  };
  std::shared_ptr<Shared> shared_;
};

// The 3-byte length and that many bytes; `used_bits` comes from the enclosing record.
ReadResult<DataPayload> read_DataPayload(TapeReader& reader, std::uint8_t used_bits);

}  // namespace zarvel

#endif  // ZARVEL_RECORD_DATA_H_
