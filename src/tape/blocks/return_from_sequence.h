// The return from a called sequence (0x27); described, not followed. It has no body.
#ifndef ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_
#define ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_

#include <cstdint>
#include <string>

#include "tape/blocks/block.h"

namespace zarvel {

struct ReturnFromSequence {
  static constexpr BlockKind kind{};
};

// The block has no body: reads nothing.
inline ReadResult<ReturnFromSequence> read_ReturnFromSequence(TapeReader&) {
  return ReturnFromSequence{};
}

std::string block_text(const ReturnFromSequence& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_
