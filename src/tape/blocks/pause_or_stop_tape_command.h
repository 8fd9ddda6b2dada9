// The pause command (0x20): silence for a number of milliseconds. A pause of 0 stops the tape,
// which play obeys when the tape's flow is followed.
#ifndef ZARVEL_TAPE_BLOCKS_PAUSE_OR_STOP_TAPE_COMMAND_H_
#define ZARVEL_TAPE_BLOCKS_PAUSE_OR_STOP_TAPE_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct PauseOrStopTapeCommand {
  static constexpr BlockKind kind{.sound = true};
  std::uint16_t pause = 0;  // ms; 0 would stop a real tape, here it sounds as nothing
};

ReadResult<PauseOrStopTapeCommand> read_PauseOrStopTapeCommand(TapeReader& reader);

std::string block_text(const PauseOrStopTapeCommand& block);
// A silent pause; 0 ms gives no samples.
std::vector<WaveformPtr> block_waveforms(const PauseOrStopTapeCommand& block,
                                         const ConfigRef& config, bool start_level);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_PAUSE_OR_STOP_TAPE_COMMAND_H_
