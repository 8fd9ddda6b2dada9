/*
 * Reads a 16-bit repeat count and formats it as one line.
 */
#include "tape/blocks/loop_start.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<LoopStart> read_LoopStart(TapeReader& reader) {
  RecordReader record(reader, "LoopStart");
  LoopStart block;
  // The count is kept as read, so 0 is accepted here.
  if (!record.field("repititions", reader.read_u16(), block.repititions)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const LoopStart& block) {
  return fmt::format("LoopStart: {} repititions", block.repititions);
}

}  // namespace zarvel
