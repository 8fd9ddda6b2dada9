// The order in which a tape's blocks are heard. By default every block once, in file order;
// following the tape's flow, loops repeat their blocks and jumps and call sequences go where
// they point. A select block is a menu for a person and is not acted on.
#ifndef ZARVEL_SIGNAL_TAPE_FLOW_H_
#define ZARVEL_SIGNAL_TAPE_FLOW_H_

#include <cstddef>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "tape/blocks.h"

namespace zarvel {

// The most blocks a followed flow may play. A loop repeats at most 65535 times, but loops
// inside called sequences called again and again would multiply; a real tape stays far
// below this (a pilot built of single pulses in a loop is some 8000 blocks).
inline constexpr std::size_t kMaxFlowBlocks = std::size_t{1} << 20;

// The file indices of the blocks in the order they are heard. With `follow_flow`, a flow that
// never ends, points outside the tape, nests what cannot nest or plays more than
// kMaxFlowBlocks blocks gives its message instead ("the tape's flow never ends: block 12
// jumps back to block 9"); block numbers in it count from 1, as listings do.
tl::expected<std::vector<std::size_t>, std::string> play_order(const std::vector<BlockPtr>& blocks,
                                                               bool follow_flow);

// Every one of `block_count` blocks once, in file order.
std::vector<std::size_t> file_order(std::size_t block_count);

// What a block asks of a player that is heard: nothing, a stop until the user starts the
// tape again, or that stop only on a 48K machine.
enum class TapeStop { None, Always, On48K };
TapeStop tape_stop(const Block& block);

}  // namespace zarvel

#endif  // ZARVEL_SIGNAL_TAPE_FLOW_H_
