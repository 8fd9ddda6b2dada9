/*
 * Reads a menu as a length word, an entry count and that many entries. The block's text gives only
 * the count; the entries themselves become the detail lines.
 */
#include "tape/blocks/select_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<SelectBlockEntry> read_SelectBlockEntry(TapeReader& reader) {
  RecordReader record(reader, "SelectBlockEntry");
  SelectBlockEntry entry;
  std::uint16_t offset = 0;
  // The order matters: entry.length must be filled in before it sets how many text bytes to read,
  // and || stops at the first failure.
  if (!record.field("offset", reader.read_u16(), offset) ||
      !record.field("length", reader.read_u8(), entry.length) ||
      !record.field("text", reader.read_bytes(entry.length), entry.text)) {
    return record.failure();
  }
  // The word is read unsigned and then takes its sign: 0xFFFD becomes -3.
  entry.offset = static_cast<std::int16_t>(offset);  // two's complement
  return entry;
}

ReadResult<SelectBlock> read_SelectBlock(TapeReader& reader) {
  RecordReader record(reader, "SelectBlock");
  SelectBlock block;
  if (!record.field("length", reader.read_u16(), block.length)) return record.failure();
  // With length 0 not even the count byte is read, and the block is a valid menu without entries.
  if (block.length == 0) return block;
  if (!record.field("entry_count", reader.read_u8(), block.entry_count) ||
      !record.field("entries", read_counted(reader, block.entry_count, read_SelectBlockEntry),
                    block.entries)) {
    return record.failure();
  }
  return block;
}

std::string entry_text(const SelectBlockEntry& entry) {
  return fmt::format("{} (offset: {})", tape_text(entry.text), entry.offset);
}

std::string block_text(const SelectBlock& block) {
  return fmt::format("SelectBlock: {} selections", block.entry_count);
}

void block_details(const SelectBlock& block, LineSink& sink) {
  for (const SelectBlockEntry& entry : block.entries) sink.add_line(entry_text(entry));
}

}  // namespace zarvel
