// The pure tone (0x12): a count of equal pulses.
#ifndef ZARVEL_TZX_BLOCKS_PURE_TONE_H_
#define ZARVEL_TZX_BLOCKS_PURE_TONE_H_

#include <cstdint>
#include <string>

#include "tzx/blocks.h"

namespace zarvel {

struct PureTone {
  std::uint16_t length_pulse = 0;  // T-states
  std::uint16_t length_tone = 0;   // pulses
};

ReadResult<PureTone> read_PureTone(TapeReader& reader);

std::string block_text(const PureTone& block);
inline std::uint8_t block_id(const PureTone&) {
  return static_cast<std::uint8_t>(BlockType::PureTone);
}

}  // namespace zarvel

#endif  // ZARVEL_TZX_BLOCKS_PURE_TONE_H_
