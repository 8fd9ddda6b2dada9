// Stop the tape on a 48K machine (0x2A); play stops there when the tape's flow is followed.
#ifndef ZARVEL_TAPE_BLOCKS_STOP_TAPE_IF_48K_H_
#define ZARVEL_TAPE_BLOCKS_STOP_TAPE_IF_48K_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct StopTapeIf48K {
  static constexpr BlockKind kind{};
  std::uint32_t length = 0;
  std::vector<std::uint8_t> payload;  // empty in ordinary files
};

ReadResult<StopTapeIf48K> read_StopTapeIf48K(TapeReader& reader);

std::string block_text(const StopTapeIf48K& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_STOP_TAPE_IF_48K_H_
