/*
 * Reads and describes blocks whose content is not interpreted: both readers hand over to one
 * template, which takes a 32-bit length and then that many bytes, and the text functions print
 * only the type.
 */
#include "tape/blocks/undefined_block_type_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {
namespace {

template <typename Record>
ReadResult<Record> read_length_and_payload(TapeReader& reader, std::string_view name,
                                           std::uint8_t block_type) {
  RecordReader record(reader, name);
  Record block;
  block.block_type = block_type;
  std::uint32_t length = 0;
  // The order matters: `||` evaluates the payload read only after the first call has filled
  // `length`, and a length that fails to read ends the block before any payload is asked for.
  if (!record.field("length", reader.read_u32(), length) ||
      !record.field("payload", reader.read_bytes(length), block.payload)) {
    return record.failure();
  }
  return block;
}

}  // namespace

ReadResult<UndefinedBlockTypeBlock> read_UndefinedBlockTypeBlock(TapeReader& reader,
                                                                 std::uint8_t block_type) {
  return read_length_and_payload<UndefinedBlockTypeBlock>(reader, "UndefinedBlockTypeBlock",
                                                          block_type);
}

ReadResult<UnsupportedBlockTypeBlock> read_UnsupportedBlockTypeBlock(TapeReader& reader,
                                                                     std::uint8_t block_type,
                                                                     std::string_view type_name) {
  auto block = read_length_and_payload<UnsupportedBlockTypeBlock>(
      reader, "UnsupportedBlockTypeBlock", block_type);
  // Only a view is stored, so the characters behind `type_name` must outlive the block; a failed
  // read passes through untouched.
  if (block) block->type_name = type_name;
  return block;
}

std::string block_text(const UndefinedBlockTypeBlock& block) {
  return fmt::format("UndefinedBlockTypeBlock: {} ({:#x})", block.block_type, block.block_type);
}

std::string block_text(const UnsupportedBlockTypeBlock& block) {
  return fmt::format("UnsupportedBlockTypeBlock: {} ({:#x})", block.type_name, block.block_type);
}

}  // namespace zarvel
