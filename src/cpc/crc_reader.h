// Reads the data bytes of an Amstrad CPC tape record: 256-byte segments, each followed by
// its CRC (high byte first), checked before any byte of the segment is served.
#ifndef ZARVEL_CPC_CRC_READER_H_
#define ZARVEL_CPC_CRC_READER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <tl/expected.hpp>

namespace zarvel {

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, no reflection and final XOR 0xFFFF:
// what the CPC firmware writes after every segment. 0xD64E for "123456789".
std::uint16_t cpc_crc(std::span<const std::uint8_t> bytes);

enum class CrcReadError {
  EndOfData,    // the source ended inside a segment or its CRC
  CrcMismatch,  // a segment's stored CRC differs from its bytes'
};

// A reader over one payload, for one record; not thread-safe. The payload must outlive it.
class CrcReader {
 public:
  static constexpr std::size_t kSegmentSize = 256;

  // `source` starts at the first segment (just after the sync byte).
  explicit CrcReader(std::span<const std::uint8_t> source) : source_(source) {}

  // Fills all of `out`, loading and checking as many segments as it takes; returns
  // out.size(). After an error the bytes placed in `out` so far are not to be used.
  tl::expected<std::size_t, CrcReadError> read(std::span<std::uint8_t> out);

  // Segments whose bytes have all been served.
  std::size_t segments_served() const { return segments_served_; }

 private:
  tl::expected<void, CrcReadError> load_segment();

  std::span<const std::uint8_t> source_;
  std::size_t position_ = 0;  // in source_
  std::array<std::uint8_t, kSegmentSize> segment_{};
  std::size_t offset_ = 0;  // bytes of segment_ already served
  std::size_t segments_served_ = 0;
  bool loaded_ = false;
};

}  // namespace zarvel

#endif  // ZARVEL_CPC_CRC_READER_H_
