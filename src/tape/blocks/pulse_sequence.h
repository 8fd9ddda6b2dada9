// The pulse sequence (0x13): up to 255 pulses of individual lengths.
#ifndef ZARVEL_TAPE_BLOCKS_PULSE_SEQUENCE_H_
#define ZARVEL_TAPE_BLOCKS_PULSE_SEQUENCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct PulseSequence {
  static constexpr BlockKind kind{.sound = true, .sets_level = true};
  std::uint8_t length = 0;                   // number of pulses
  std::vector<std::uint16_t> pulse_lengths;  // T-states, in playing order
};

ReadResult<PulseSequence> read_PulseSequence(TapeReader& reader);

// Lists at most the first twelve pulse lengths.
std::string block_text(const PulseSequence& block);
std::vector<WaveformPtr> block_waveforms(const PulseSequence& block, const ConfigRef& config,
                                         bool start_level);
// Each pulse flips the level, even one of 0 T-states.
inline bool block_end_level(const PulseSequence& block, const ConfigRef&, bool start_level) {
  return block.length % 2 == 0 ? start_level : !start_level;
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_PULSE_SEQUENCE_H_
