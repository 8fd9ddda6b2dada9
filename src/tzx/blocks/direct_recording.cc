/*
 * Reads a direct recording block from a tape and renders it as one line of text. The fields are
 * read in the order they are stored, and the first failure ends the reading.
 */
#include "tzx/blocks/direct_recording.h"

#include <fmt/format.h>

#include "tzx/record_reader.h"

namespace zarvel {

ReadResult<DirectRecording> read_DirectRecording(TapeReader& reader) {
  RecordReader record(reader, "DirectRecording");
  DirectRecording block;
  std::uint8_t used_bits = 0;
  // The order matters: used_bits is read into a local first because read_DataPayload needs it, and
  // the payload then carries it for block_text.
  if (!record.field("length_sample", reader.read_u16(), block.length_sample) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("used_bits", reader.read_u8(), used_bits) ||
      !record.field("payload", read_DataPayload(reader, used_bits), block.payload)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const DirectRecording& block) {
  return fmt::format("DirectRecording: {:5} bytes, pause {:5}ms (length_sample: {}; used_bits: {})",
                     block.payload.length(), block.pause, block.length_sample,
                     block.payload.used_bits());
}

}  // namespace zarvel
