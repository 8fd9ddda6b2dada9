/*
 * Reads the archive information record from the tape and turns it into display text. The block
 * reader takes the length and the count, then has the entry reader run once per entry. Each type
 * byte is checked against the listed values, and its name leads the line that the entry adds to
 * the details.
 */
#include "tape/blocks/archive_info.h"

#include <fmt/format.h>

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

std::optional<ArchiveInfoEntryType> archive_info_entry_type_from_byte(std::uint8_t byte) {
  // The listed values run without a gap from 0x00 to 0x08, then only 0xFF: 0x08 gives Origin, 0x09
  // nullopt.
  if (byte <= 0x08 || byte == 0xFF) return static_cast<ArchiveInfoEntryType>(byte);
  return std::nullopt;
}

std::string_view archive_info_entry_type_name(ArchiveInfoEntryType type) {
  switch (type) {
    case ArchiveInfoEntryType::FullTitle:
      return "FullTitle";
    case ArchiveInfoEntryType::SoftwareHousePublisher:
      return "SoftwareHousePublisher";
    case ArchiveInfoEntryType::Author:
      return "Author";
    case ArchiveInfoEntryType::YearPublished:
      return "YearPublished";
    case ArchiveInfoEntryType::Language:
      return "Language";
    case ArchiveInfoEntryType::GameUtilityType:
      return "GameUtilityType";
    case ArchiveInfoEntryType::Price:
      return "Price";
    case ArchiveInfoEntryType::ProtectionSchemeLoader:
      return "ProtectionSchemeLoader";
    case ArchiveInfoEntryType::Origin:
      return "Origin";
    case ArchiveInfoEntryType::Comment:
      return "Comment";
  }
  return "Comment";
}

ReadResult<ArchiveInfoEntry> read_ArchiveInfoEntry(TapeReader& reader) {
  RecordReader record(reader, "ArchiveInfoEntry");
  ArchiveInfoEntry entry;
  // The order matters: `||` stores `length` before the next operand uses it, so a length of 9
  // takes the next 9 bytes as text.
  if (!record.field("entry_type",
                    read_byte_enum<ArchiveInfoEntryType>(reader, archive_info_entry_type_from_byte),
                    entry.entry_type) ||
      !record.field("length", reader.read_u8(), entry.length) ||
      !record.field("text", reader.read_bytes(entry.length), entry.text)) {
    return record.failure();
  }
  return entry;
}

ReadResult<ArchiveInfo> read_ArchiveInfo(TapeReader& reader) {
  RecordReader record(reader, "ArchiveInfo");
  ArchiveInfo block;
  if (!record.field("length", reader.read_u16(), block.length)) return record.failure();
  // A zero length ends the record after its two bytes: no count byte is read, and the text says 0
  // entries.
  if (block.length == 0) return block;
  if (!record.field("entry_count", reader.read_u8(), block.entry_count) ||
      !record.field("entries", read_counted(reader, block.entry_count, read_ArchiveInfoEntry),
                    block.entries)) {
    return record.failure();
  }
  return block;
}

std::string entry_text(const ArchiveInfoEntry& entry) {
  return byte_enum_text(entry.entry_type, archive_info_entry_type_name) + ": " +
         tape_text(entry.text);
}

std::string block_text(const ArchiveInfo& block) {
  return fmt::format("ArchiveInfo: {} entries", block.entry_count);
}

void block_details(const ArchiveInfo& block, LineSink& sink) {
  for (const ArchiveInfoEntry& entry : block.entries) sink.add_line(entry_text(entry));
}

}  // namespace zarvel
