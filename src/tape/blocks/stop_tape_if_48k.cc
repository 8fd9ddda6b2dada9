/*
 * Reads a 32-bit length and that many bytes; the length has to be stored before it sizes the
 * payload, and a cut payload fails the read.
 */
#include "tape/blocks/stop_tape_if_48k.h"

#include "record/record_reader.h"

namespace zarvel {

ReadResult<StopTapeIf48K> read_StopTapeIf48K(TapeReader& reader) {
  RecordReader record(reader, "StopTapeIf48K");
  StopTapeIf48K block;
  if (!record.field("length", reader.read_u32(), block.length) ||
      !record.field("payload", reader.read_bytes(block.length), block.payload)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const StopTapeIf48K&) { return "StopTapeIf48K"; }

}  // namespace zarvel
