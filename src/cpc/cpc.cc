/*
 * Recognises a CPC record in a tape block's payload and describes it in one line. cpc_detail_line
 * calls read_cpc_record, which checks the length, lets the sync byte pick the record type and
 * pulls the data through a CrcReader; std::visit then picks the matching cpc_record_text. A
 * payload that fails at some step gives nullopt, so no partly read record gets out.
 */
#include "cpc/cpc.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "cpc/crc_reader.h"
#include "text/display_text.h"

namespace zarvel {
namespace {

// Sync byte, then k segments of 256 data bytes and a 2-byte CRC, then the trailer.
constexpr std::size_t kSegmentLength = CrcReader::kSegmentSize + 2;
constexpr std::size_t kFraming = 1 + 4;

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The span's fixed extent of 256 keeps the offsets here in bounds: the padding starts at 28 and
// its 228 bytes end exactly at 256.
CPCHeader parse_header(std::span<const std::uint8_t, CrcReader::kSegmentSize> bytes) {
  CPCHeader header;
  std::copy_n(bytes.begin(), header.filename.size(), header.filename.begin());
  header.block_number = bytes[16];
  header.last_block = bytes[17] != 0;
  header.file_type = bytes[18];
  header.data_length = u16_at(bytes, 19);
  header.data_location = u16_at(bytes, 21);
  header.first_block = bytes[23] != 0;
  header.logical_length = u16_at(bytes, 24);
  header.entry_address = u16_at(bytes, 26);
  std::copy_n(bytes.begin() + 28, header.padding.size(), header.padding.begin());
  return header;
}

// Pads to `width` characters (code points, not bytes) with spaces on the right.
std::string pad_right(std::string text, std::size_t width) {
  const auto characters =
      static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        // Leaves out UTF-8 continuation bytes (10xxxxxx), so a two-byte letter counts once.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

}  // namespace

std::optional<CpcRecord> read_cpc_record(std::span<const std::uint8_t> payload) {
  // The size test comes first, as the unsigned subtraction would wrap on a shorter payload. 521
  // bytes pass: 521 - 5 = 516, or 2 segments.
  if (payload.size() < kFraming || (payload.size() - kFraming) % kSegmentLength != 0) {
    return std::nullopt;
  }
  const std::size_t segments = (payload.size() - kFraming) / kSegmentLength;
  // The trailer stays in the reader's source but is not reached, as only whole segments are asked
  // for.
  CrcReader reader(payload.subspan(1));
  switch (static_cast<CpcSyncByte>(payload[0])) {
    case CpcSyncByte::Header: {
      std::array<std::uint8_t, CrcReader::kSegmentSize> bytes;
      if (!reader.read(bytes)) return std::nullopt;
      return parse_header(bytes);
    }
    case CpcSyncByte::Data: {
      // Sized in advance because read fills the span it is given. With no segments, a 5-byte
      // payload gives an empty data record.
      CPCData data{std::vector<std::uint8_t>(segments * CrcReader::kSegmentSize)};
      if (!reader.read(data.data)) return std::nullopt;
      return data;
    }
  }
  return std::nullopt;  // any other sync byte
}

std::string cpc_record_text(const CPCHeader& header) {
  const auto name_end = std::find(header.filename.begin(), header.filename.end(), 0);
  const std::span<const std::uint8_t> name(header.filename.begin(), name_end);
  return fmt::format("CPCHeader: {} block {} (type: {}; len: {}/{}; loc: {:04x}; ent: {:04x})",
                     pad_right(tape_text(name), 16), header.block_number, header.file_type,
                     header.data_length, header.logical_length, header.data_location,
                     header.entry_address);
}

std::string cpc_record_text(const CPCData& data) {
  return fmt::format("CPCData: {} bytes", data.data.size());
}

std::optional<std::string> cpc_detail_line(std::span<const std::uint8_t> payload) {
  const std::optional<CpcRecord> record = read_cpc_record(payload);
  if (!record) return std::nullopt;
  return std::visit([](const auto& r) { return cpc_record_text(r); }, *record);
}

}  // namespace zarvel
