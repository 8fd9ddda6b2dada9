// Facts about the tape as published (0x32): title, publisher, author, year and so on.
#ifndef ZARVEL_TAPE_BLOCKS_ARCHIVE_INFO_H_
#define ZARVEL_TAPE_BLOCKS_ARCHIVE_INFO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/byte_enum.h"
#include "tape/blocks/block.h"

namespace zarvel {

enum class ArchiveInfoEntryType : std::uint8_t {
  FullTitle = 0x00,
  SoftwareHousePublisher = 0x01,
  Author = 0x02,
  YearPublished = 0x03,
  Language = 0x04,
  GameUtilityType = 0x05,
  Price = 0x06,
  ProtectionSchemeLoader = 0x07,
  Origin = 0x08,
  Comment = 0xFF,
};

// The listed type for `byte`, or nullopt.
std::optional<ArchiveInfoEntryType> archive_info_entry_type_from_byte(std::uint8_t byte);
// "FullTitle", ..., "Comment".
std::string_view archive_info_entry_type_name(ArchiveInfoEntryType type);

struct ArchiveInfoEntry {
  ByteEnum<ArchiveInfoEntryType> entry_type;
  std::uint8_t length = 0;
  std::vector<std::uint8_t> text;  // as read
};

struct ArchiveInfo {
  static constexpr BlockKind kind{.details = true};
  std::uint16_t length = 0;  // as written; only tells whether entries follow
  std::uint8_t entry_count = 0;
  std::vector<ArchiveInfoEntry> entries;
};

ReadResult<ArchiveInfoEntry> read_ArchiveInfoEntry(TapeReader& reader);
// `length` never limits the entries: exactly `entry_count` are read when it is not 0.
ReadResult<ArchiveInfo> read_ArchiveInfo(TapeReader& reader);

// "FullTitle: Demo Tape"; an unlisted type shows as its byte, "16: x".
std::string entry_text(const ArchiveInfoEntry& entry);

std::string block_text(const ArchiveInfo& block);
// One line per entry, in order.
void block_details(const ArchiveInfo& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_ARCHIVE_INFO_H_
