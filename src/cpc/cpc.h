// Amstrad CPC tape records inside the payload of a data block: a sync byte, 256-byte
// segments each with its CRC, and a 4-byte trailer. A header record describes one block
// of a file; a data record carries its bytes.
#ifndef ZARVEL_CPC_CPC_H_
#define ZARVEL_CPC_CPC_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace zarvel {

enum class CpcSyncByte : std::uint8_t { Header = 0x2C, Data = 0x16 };

// The first segment of a header record (little-endian fields).
struct CPCHeader {
  std::array<std::uint8_t, 16> filename{};  // shown up to the first NUL
  std::uint8_t block_number = 0;
  bool last_block = false;
  std::uint8_t file_type = 0;
  std::uint16_t data_length = 0;
  std::uint16_t data_location = 0;
  bool first_block = false;
  std::uint16_t logical_length = 0;
  std::uint16_t entry_address = 0;
  std::array<std::uint8_t, 228> padding{};
};

// All data bytes of a data record, CRCs removed.
struct CPCData {
  std::vector<std::uint8_t> data;
};

using CpcRecord = std::variant<CPCHeader, CPCData>;

// The CPC record in a data block's payload, or nullopt when the payload is not one (its
// length is not 5 + 258 × k, its sync byte is neither 0x2C nor 0x16, a segment is
// missing or a CRC is wrong). A header record reads only its first segment.
std::optional<CpcRecord> read_cpc_record(std::span<const std::uint8_t> payload);

// "CPCHeader: NAME             block 1 (type: 0; len: 2048/4096; loc: 0170; ent: 0000)";
// the file name is tape text, made safe and padded to 16 characters.
std::string cpc_record_text(const CPCHeader& header);
// "CPCData: 512 bytes".
std::string cpc_record_text(const CPCData& data);

// The detail line of a data block whose payload is a CPC record; nullopt otherwise.
std::optional<std::string> cpc_detail_line(std::span<const std::uint8_t> payload);

}  // namespace zarvel

#endif  // ZARVEL_CPC_CPC_H_
