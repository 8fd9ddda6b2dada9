/*
 * Reads a 16-bit pause in milliseconds, formats it, and turns it into one silent waveform.
 */
#include "tape/blocks/pause_or_stop_tape_command.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "waveform/pause_waveform.h"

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

// The start level is unnamed because silence does not use it. A pause of 0 still gives a list of
// one waveform, not an empty list.
std::vector<WaveformPtr> block_waveforms(const PauseOrStopTapeCommand& block,
                                         const ConfigRef& config, bool) {
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(PauseWaveform::silent(config, block.pause));
  return waveforms;
}

}  // namespace zarvel
