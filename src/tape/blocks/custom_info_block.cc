/*
 * Reads a 16-byte identifier and a length-prefixed run of data, and shows both on one line of
 * text.
 */
#include "tape/blocks/custom_info_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<CustomInfoBlock> read_CustomInfoBlock(TapeReader& reader) {
  RecordReader record(reader, "CustomInfoBlock");
  CustomInfoBlock block;
  if (!record.field("id", reader.read_bytes(16), block.id) ||
      !record.field("length", reader.read_u32(), block.length) ||
      !record.field("data", reader.read_bytes(block.length), block.data)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const CustomInfoBlock& block) {
  std::string text = "CustomInfoBlock: " + tape_text(block.id) + " :";
  // Each data byte adds three characters, a space and two digits, so 4 bytes add 12 and the string
  // need not regrow in the loop.
  text.reserve(text.size() + 3 * block.data.size());
  for (std::uint8_t byte : block.data) fmt::format_to(std::back_inserter(text), " {:02X}", byte);
  return text;
}

}  // namespace zarvel
