/*
 * Reads a format byte, a 3-byte length and that many data bytes, then describes the snapshot
 * without interpreting its data.
 */
#include "tape/blocks/snapshot_block.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<SnapshotBlock> read_SnapshotBlock(TapeReader& reader) {
  RecordReader record(reader, "SnapshotBlock");
  SnapshotBlock block;
  if (!record.field("format", reader.read_u8(), block.format) ||
      !record.field("length", reader.read_u24(), block.length) ||
      !record.field("data", reader.read_bytes(block.length), block.data)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const SnapshotBlock& block) {
  // Formats other than 0 and 1 print as their number, so format 2 with 100 bytes gives
  // "SnapshotBlock: 2, 100 bytes".
  const std::string format = block.format == 0   ? "Z80"
                             : block.format == 1 ? "SNA"
                                                 : std::to_string(block.format);
  return fmt::format("SnapshotBlock: {}, {} bytes", format, block.length);
}

}  // namespace zarvel
