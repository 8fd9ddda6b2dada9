/*
 * Reads a signed 16-bit block offset and formats it in decimal.
 */
#include "tape/blocks/jump_to_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<JumpToBlock> read_JumpToBlock(TapeReader& reader) {
  RecordReader record(reader, "JumpToBlock");
  std::uint16_t offset = 0;
  if (!record.field("offset", reader.read_u16(), offset)) return record.failure();
  // Values from 0x8000 up turn negative: 0xFFFF becomes -1, a backward jump.
  return JumpToBlock{static_cast<std::int16_t>(offset)};  // two's complement
}

std::string block_text(const JumpToBlock& block) {
  return fmt::format("JumpToBlock: {}", block.offset);
}

}  // namespace zarvel
