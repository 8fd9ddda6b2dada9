// A memory snapshot stored on the tape (0x40); described, not loaded.
#ifndef ZARVEL_TAPE_BLOCKS_SNAPSHOT_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_SNAPSHOT_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

struct SnapshotBlock {
  static constexpr BlockKind kind{};
  std::uint8_t format = 0;   // 0 Z80, 1 SNA, others as read
  std::uint32_t length = 0;  // 3 bytes in the file
  std::vector<std::uint8_t> data;
};

ReadResult<SnapshotBlock> read_SnapshotBlock(TapeReader& reader);

std::string block_text(const SnapshotBlock& block);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_SNAPSHOT_BLOCK_H_
