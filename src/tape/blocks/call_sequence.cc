/*
 * Reads a count and then that many 16-bit offsets, and shows only the count as text.
 */
#include "tape/blocks/call_sequence.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<CallSequence> read_CallSequence(TapeReader& reader) {
  RecordReader record(reader, "CallSequence");
  CallSequence block;
  // The count is stored first because the second read takes its size from it.
  if (!record.field("length", reader.read_u16(), block.length) ||
      !record.field("block_offsets", reader.read_u16s(block.length), block.block_offsets)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const CallSequence& block) {
  return fmt::format("CallSequence: {} blocks", block.length);
}

}  // namespace zarvel
