/*
 * Reads a display time and a length-prefixed text, and formats both as one line.
 */
#include "tape/blocks/message_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<MessageBlock> read_MessageBlock(TapeReader& reader) {
  RecordReader record(reader, "MessageBlock");
  MessageBlock block;
  // Operands run left to right and stop at the first failure, so length is set before the text
  // read uses it.
  if (!record.field("display_for_secs", reader.read_u8(), block.display_for_secs) ||
      !record.field("length", reader.read_u8(), block.length) ||
      !record.field("text", reader.read_bytes(block.length), block.text)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const MessageBlock& block) {
  return fmt::format("MessageBlock: {} ({}s)", tape_text(block.text), block.display_for_secs);
}

}  // namespace zarvel
