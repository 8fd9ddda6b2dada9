// The dispatch from a block identifier to its record reader.
#include "tzx/blocks.h"
#include "tzx/blocks/record_block.h"
#include "tzx/blocks/undefined_block_type_block.h"

namespace zarvel {

ReadResult<BlockPtr> read_block(const ByteEnum<BlockType>& id, TapeReader& reader) {
  if (!id.known) return make_block(read_UndefinedBlockTypeBlock(reader, id.byte));
  switch (*id.known) {
    case BlockType::C64ROMTypeDataBlock:
    case BlockType::C64TurboTapeDataBlock:
    case BlockType::CSWRecording:
    case BlockType::GeneralizedDataBlock:
      return make_block(read_UnsupportedBlockTypeBlock(reader, id.byte));
    default:
      // Types whose readers are not dispatched yet read as undefined blocks.
      return make_block(read_UndefinedBlockTypeBlock(reader, id.byte));
  }
}

}  // namespace zarvel
