/*
 * Reads a data block, pause first, then a 16-bit length and that many bytes, and renders its
 * summary and details.
 */
#include "tzx/blocks/standard_speed_data_block.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "tzx/blocks/data_block_details.h"
#include "tzx/record_reader.h"

namespace zarvel {

ReadResult<StandardSpeedDataBlock> read_StandardSpeedDataBlock(TapeReader& reader) {
  RecordReader record(reader, "StandardSpeedDataBlock");
  StandardSpeedDataBlock block;
  std::uint16_t length = 0;
  std::vector<std::uint8_t> data;
  // The || chain stops at the first field that fails, so read_bytes runs only with a length that
  // was really read. That length bounds the data to 65535 bytes.
  if (!record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("length", reader.read_u16(), length) ||
      !record.field("data", reader.read_bytes(length), data)) {
    return record.failure();
  }
  block.data = DataPayload(std::move(data), 8);
  return block;
}

std::string block_text(const StandardSpeedDataBlock& block) {
  return fmt::format("StandardSpeedDataBlock: {} bytes, pause {}ms", block.data.length(),
                     block.pause);
}

void block_details(const StandardSpeedDataBlock& block, LineSink& sink) {
  add_data_block_details(block.data.bytes(), sink);
}

}  // namespace zarvel
