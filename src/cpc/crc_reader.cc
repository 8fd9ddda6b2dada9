/*
 * Computes the segment CRC from a table built at compile time and serves a record's data with the
 * CRCs taken out. read copies from a one-segment buffer and calls load_segment when that is spent,
 * so a read may end inside a segment and the next one carries on from there.
 */
#include "cpc/crc_reader.h"

#include <algorithm>

namespace zarvel {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

// Entry i is what eight shifts make of byte i in the high half: 1 starts as 0x0100, reaches 0x8000
// after seven and ends as 0x1021.
constexpr std::array<std::uint16_t, 256> make_crc_table() {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    auto crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = make_crc_table();

}  // namespace

std::uint16_t cpc_crc(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrcTable[(crc >> 8) ^ byte]);
  }
  return static_cast<std::uint16_t>(crc ^ 0xFFFF);
}

tl::expected<void, CrcReadError> CrcReader::load_segment() {
  const std::size_t left = source_.size() - position_;
  if (left < kSegmentSize + 2) {
    position_ = source_.size();
    return tl::unexpected(CrcReadError::EndOfData);
  }
  const auto segment = source_.subspan(position_, kSegmentSize);
  std::copy(segment.begin(), segment.end(), segment_.begin());
  const auto stored = static_cast<std::uint16_t>((source_[position_ + kSegmentSize] << 8) |
                                                 source_[position_ + kSegmentSize + 1]);
  // Moves on before the check, so a segment with a wrong CRC is passed over; loaded_ stays false,
  // so none of it is served.
  position_ += kSegmentSize + 2;
  if (cpc_crc(segment_) != stored) return tl::unexpected(CrcReadError::CrcMismatch);
  loaded_ = true;
  offset_ = 0;
  return {};
}

tl::expected<std::size_t, CrcReadError> CrcReader::read(std::span<std::uint8_t> out) {
  std::size_t placed = 0;
  while (placed < out.size()) {
    if (!loaded_) {
      if (auto loaded = load_segment(); !loaded) return tl::unexpected(loaded.error());
    }
    // With 56 bytes left and 100 wanted, this takes 56, then 44 from the next segment.
    const std::size_t n = std::min(out.size() - placed, kSegmentSize - offset_);
    std::copy_n(segment_.begin() + static_cast<std::ptrdiff_t>(offset_), n,
                out.begin() + static_cast<std::ptrdiff_t>(placed));
    offset_ += n;
    placed += n;
    if (offset_ == kSegmentSize) {
      loaded_ = false;
      ++segments_served_;
    }
  }
  return placed;
}

}  // namespace zarvel
