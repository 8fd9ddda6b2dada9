/*
 * Reads a length-prefixed name and formats it as one display line.
 */
#include "tape/blocks/group_start.h"

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<GroupStart> read_GroupStart(TapeReader& reader) {
  RecordReader record(reader, "GroupStart");
  GroupStart block;
  // The length is stored before the next operand uses it as the byte count.
  if (!record.field("length", reader.read_u8(), block.length) ||
      !record.field("text", reader.read_bytes(block.length), block.text)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const GroupStart& block) { return "GroupStart: " + tape_text(block.text); }

}  // namespace zarvel
