/*
 * Reads a block whose only field is a 16-bit pause, and renders it as text; a failed read returns
 * the record's failure instead of a block.
 */
#include "tzx/blocks/pause_or_stop_tape_command.h"

#include <fmt/format.h>

#include "tzx/record_reader.h"

namespace zarvel {

ReadResult<PauseOrStopTapeCommand> read_PauseOrStopTapeCommand(TapeReader& reader) {
  RecordReader record(reader, "PauseOrStopTapeCommand");
  PauseOrStopTapeCommand block;
  if (!record.field("pause", reader.read_u16(), block.pause)) return record.failure();
  return block;
}

std::string block_text(const PauseOrStopTapeCommand& block) {
  return fmt::format("PauseOrStopTapeCommand: pause {}ms", block.pause);
}

}  // namespace zarvel
