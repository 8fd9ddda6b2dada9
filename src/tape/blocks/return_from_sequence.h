// The return from a called sequence (0x27); described, not followed. It has no body.
#ifndef ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_
#define ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_

#include <cstdint>
#include <string>

#include "tape/blocks.h"

namespace zarvel {

struct ReturnFromSequence {};

std::string block_text(const ReturnFromSequence& block);
inline std::uint8_t block_id(const ReturnFromSequence&) {
  return static_cast<std::uint8_t>(BlockType::ReturnFromSequence);
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_RETURN_FROM_SEQUENCE_H_
