// The dispatch from a block identifier to its record reader and block object.
#include "tzx/blocks.h"
#include "tzx/blocks/undefined_block_type_block.h"

namespace zarvel {
namespace {

template <typename BlockKind, typename Record>
ReadResult<BlockPtr> wrap(ReadResult<Record> record) {
  if (!record) return tl::unexpected(std::move(record.error()));
  return std::make_unique<BlockKind>(std::move(*record));
}

}  // namespace

ReadResult<BlockPtr> read_block(const ByteEnum<BlockType>& id, TapeReader& reader) {
  if (!id.known || *id.known == BlockType::Undefined) {
    return wrap<UndefinedBlock>(read_UndefinedBlockTypeBlock(reader, id.byte));
  }
  switch (*id.known) {
    case BlockType::C64ROMTypeDataBlock:
    case BlockType::C64TurboTapeDataBlock:
    case BlockType::CSWRecording:
    case BlockType::GeneralizedDataBlock:
      return wrap<UnsupportedBlock>(read_UnsupportedBlockTypeBlock(reader, id.byte));
    default:
      // Every other type is dispatched to its own reader as it is added.
      return wrap<UndefinedBlock>(read_UndefinedBlockTypeBlock(reader, id.byte));
  }
}

}  // namespace zarvel
