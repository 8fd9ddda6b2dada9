// The detail lines that the standard speed, turbo speed and pure data blocks derive from
// their data bytes, kept in one place for the three of them.
#ifndef ZARVEL_TAPE_BLOCKS_DATA_BLOCK_DETAILS_H_
#define ZARVEL_TAPE_BLOCKS_DATA_BLOCK_DETAILS_H_

#include <cstdint>
#include <span>

#include "tape/blocks/block.h"

namespace zarvel {

// Passes the line of an Amstrad CPC record held in `payload`, if there is one.
void add_data_block_details(std::span<const std::uint8_t> payload, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_DATA_BLOCK_DETAILS_H_
