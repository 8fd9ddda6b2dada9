/*
 * Handles a body with two layouts: a 32-bit length followed by that many bytes, or a marker in
 * that length's place, then padding, the real length and the bytes. The reader and the size
 * function each decode this choice, so a layout change must be made in both.
 */
#include "tape/blocks/instructions_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<InstructionsBlock> read_InstructionsBlock(TapeReader& reader) {
  RecordReader record(reader, "InstructionsBlock");
  InstructionsBlock block;
  if (!record.field("block_length", reader.read_u32(), block.block_length)) {
    return record.failure();
  }
  if (block.has_marker() && (!record.field("padding", reader.read_bytes(11), block.padding) ||
                             !record.field("length", reader.read_u32(), block.length))) {
    return record.failure();
  }
  // With the marker, block_length is no byte count, so the second length is used.
  const std::uint32_t count = block.has_marker() ? block.length : block.block_length;
  if (!record.field("payload", reader.read_bytes(count), block.payload)) return record.failure();
  return block;
}

ReadResult<std::uint64_t> read_InstructionsBlock_size(TapeReader& reader) {
  const std::uint64_t start = reader.position();
  // Widened to 64 bits so that adding 4 to a length near 0xFFFFFFFF cannot wrap.
  ReadResult<std::uint64_t> size = reader.read_u32().map(
      [](std::uint32_t block_length) { return std::uint64_t{4} + block_length; });
  // The marker, 11 bytes of padding, then the length of the text.
  if (size && *size == 4 + std::uint64_t{InstructionsBlock::kMarker}) {
    // Skips 4 + 11 = 15 bytes; a text length of 100 then gives 19 + 100 = 119.
    if (auto padding = reader.seek(start + 15); !padding) {
      size = tl::unexpected(std::move(padding.error()));
    } else {
      size = reader.read_u32().map([](std::uint32_t length) { return std::uint64_t{19} + length; });
    }
  }
  // Runs after a failed read too; a failed return replaces the earlier result.
  if (auto back = reader.seek(start); !back) return tl::unexpected(std::move(back.error()));
  return size;
}

std::string block_text(const InstructionsBlock& block) {
  if (!block.has_marker()) {
    return fmt::format("InstructionsBlock: {} bytes (deprecated): ", block.block_length);
  }
  return fmt::format("InstructionsBlock: {} bytes (deprecated): {}", block.length,
                     tape_text(block.payload));
}

}  // namespace zarvel
