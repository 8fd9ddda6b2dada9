// Sets the level the next block starts from (0x2B).
#ifndef ZARVEL_TAPE_BLOCKS_SET_SIGNAL_LEVEL_H_
#define ZARVEL_TAPE_BLOCKS_SET_SIGNAL_LEVEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct SetSignalLevel {
  static constexpr BlockKind kind{.sets_level = true};
  std::uint32_t length = 0;
  std::uint8_t signal_level = 1;      // 0 low, anything else high; 1 when the body has none
  std::vector<std::uint8_t> payload;  // the bytes after the level
};

ReadResult<SetSignalLevel> read_SetSignalLevel(TapeReader& reader);

std::string block_text(const SetSignalLevel& block);
// The block's own level, whatever the level before it.
inline bool block_end_level(const SetSignalLevel& block, const ConfigRef&, bool) {
  return block.signal_level != 0;
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_SET_SIGNAL_LEVEL_H_
