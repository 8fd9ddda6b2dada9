/*
 * Lays out CPC records byte by byte for tests. A header is first flattened into segment bytes,
 * with its name field made separately, and those bytes are then wrapped into a record just as
 * program data is.
 */
#include "support/cpc_record_builder.h"

#include <algorithm>

#include "cpc/crc_reader.h"

namespace zarvel::testing {

std::vector<std::uint8_t> make_cpc_record(std::uint8_t sync, std::span<const std::uint8_t> data) {
  constexpr std::size_t kSegment = CrcReader::kSegmentSize;
  std::vector<std::uint8_t> record{sync};
  for (std::size_t start = 0; start < data.size(); start += kSegment) {
    // Zeroed afresh on each round, so a short last segment is padded and its CRC covers the
    // padding. With 300 bytes of data the second segment holds 44 bytes and 212 zeros, and the
    // record takes 1 + 2 * 258 + 4 = 521 bytes.
    std::array<std::uint8_t, kSegment> segment{};
    const std::size_t n = std::min(kSegment, data.size() - start);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(start), n, segment.begin());
    const std::uint16_t crc = cpc_crc(segment);
    record.insert(record.end(), segment.begin(), segment.end());
    record.push_back(static_cast<std::uint8_t>(crc >> 8));
    record.push_back(static_cast<std::uint8_t>(crc));
  }
  record.insert(record.end(), 4, 0xFF);
  return record;
}

std::vector<std::uint8_t> cpc_header_segment(const CPCHeader& header) {
  std::vector<std::uint8_t> segment(header.filename.begin(), header.filename.end());
  // Low byte first, unlike the CRC of a record: 0x0170 is stored as 0x70, 0x01.
  auto u16 = [&](std::uint16_t value) {
    segment.push_back(static_cast<std::uint8_t>(value));
    segment.push_back(static_cast<std::uint8_t>(value >> 8));
  };
  // Fields are placed by the order of the pushes alone: after the 16 name bytes the block number
  // is at offset 16, the data length at 19 and the padding from 28.
  segment.push_back(header.block_number);
  segment.push_back(header.last_block ? 0xFF : 0x00);
  segment.push_back(header.file_type);
  u16(header.data_length);
  u16(header.data_location);
  segment.push_back(header.first_block ? 0xFF : 0x00);
  u16(header.logical_length);
  u16(header.entry_address);
  segment.insert(segment.end(), header.padding.begin(), header.padding.end());
  return segment;
}

std::array<std::uint8_t, 16> cpc_filename(std::string_view name) {
  std::array<std::uint8_t, 16> field{};
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  return field;
}

}  // namespace zarvel::testing
