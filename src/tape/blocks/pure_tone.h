// The pure tone (0x12): a count of equal pulses.
#ifndef ZARVEL_TAPE_BLOCKS_PURE_TONE_H_
#define ZARVEL_TAPE_BLOCKS_PURE_TONE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct PureTone {
  static constexpr BlockKind kind{.sound = true, .sets_level = true};
  std::uint16_t length_pulse = 0;  // T-states
  std::uint16_t length_tone = 0;   // pulses
};

ReadResult<PureTone> read_PureTone(TapeReader& reader);

std::string block_text(const PureTone& block);
std::vector<WaveformPtr> block_waveforms(const PureTone& block, const ConfigRef& config,
                                         bool start_level);
// Each pulse flips the level.
inline bool block_end_level(const PureTone& block, const ConfigRef&, bool start_level) {
  return block.length_tone % 2 == 0 ? start_level : !start_level;
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_PURE_TONE_H_
