// Emulator settings for the tape (0x34); shown, never applied.
#ifndef ZARVEL_TAPE_BLOCKS_EMULATION_INFO_H_
#define ZARVEL_TAPE_BLOCKS_EMULATION_INFO_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct EmulationInfo {
  // Declares no behaviours of its own; the block has only a reader and a one-line text, with no
  // waveform, end level or detail functions.
  static constexpr BlockKind kind{};
  // The members from here down take 2 + 1 + 2 + 3 = 8 bytes of values.
  std::uint16_t flags = 0;
  std::uint8_t refresh_delay = 0;
  std::uint16_t interupt_frequency = 0;
  std::uint8_t reserved_one = 0;
  std::uint8_t reserved_two = 0;
  std::uint8_t reserved_three = 0;
};

ReadResult<EmulationInfo> read_EmulationInfo(TapeReader& reader);

std::string block_text(const EmulationInfo& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_EMULATION_INFO_H_
