/*
 * Reads a text of at most 255 bytes, as its length is one byte, and keeps it raw; tape_text turns
 * it into printable form when it is listed.
 */
#include "tape/blocks/text_description.h"

#include "record/record_reader.h"
#include "text/display_text.h"

namespace zarvel {

ReadResult<TextDescription> read_TextDescription(TapeReader& reader) {
  RecordReader record(reader, "TextDescription");
  TextDescription block;
  if (!record.field("length", reader.read_u8(), block.length) ||
      !record.field("text", reader.read_bytes(block.length), block.text)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const TextDescription& block) {
  return "TextDescription: " + tape_text(block.text);
}

}  // namespace zarvel
