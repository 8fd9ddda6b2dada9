// A sequence of calls to other blocks (0x26), each played up to its return block. Followed only
// when the tape's flow is (signal/tape_flow); otherwise it makes no sound.
#ifndef ZARVEL_TAPE_BLOCKS_CALL_SEQUENCE_H_
#define ZARVEL_TAPE_BLOCKS_CALL_SEQUENCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct CallSequence {
  static constexpr BlockKind kind{};
  std::uint16_t length = 0;                  // number of calls
  std::vector<std::uint16_t> block_offsets;  // relative block offsets, as read
};

ReadResult<CallSequence> read_CallSequence(TapeReader& reader);

std::string block_text(const CallSequence& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_CALL_SEQUENCE_H_
