// The end of a loop (0x25); the loop repeats only when the tape's flow is followed. It has no
// body.
#ifndef ZARVEL_TAPE_BLOCKS_LOOP_END_H_
#define ZARVEL_TAPE_BLOCKS_LOOP_END_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct LoopEnd {
  static constexpr BlockKind kind{};
};

// The block has no body: reads nothing.
inline ReadResult<LoopEnd> read_LoopEnd(TapeReader&) { return LoopEnd{}; }

std::string block_text(const LoopEnd& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_LOOP_END_H_
