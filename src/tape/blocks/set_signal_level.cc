/*
 * Reads a 32-bit body length, a level byte if the body has one, and the remaining bytes as
 * payload.
 */
#include "tape/blocks/set_signal_level.h"

#include "record/record_reader.h"

namespace zarvel {

ReadResult<SetSignalLevel> read_SetSignalLevel(TapeReader& reader) {
  RecordReader record(reader, "SetSignalLevel");
  SetSignalLevel block;
  if (!record.field("length", reader.read_u32(), block.length)) return record.failure();
  if (block.length > 0 && !record.field("signal_level", reader.read_u8(), block.signal_level)) {
    return record.failure();
  }
  // The level byte counts towards length, so 5 leaves 4 payload bytes. The test keeps a length of
  // 0 from wrapping round to 4294967295.
  const std::uint32_t rest = block.length > 0 ? block.length - 1 : 0;
  if (!record.field("payload", reader.read_bytes(rest), block.payload)) return record.failure();
  return block;
}

std::string block_text(const SetSignalLevel& block) {
  return block.signal_level == 0 ? "SetSignalLevel: low" : "SetSignalLevel: high";
}

}  // namespace zarvel
