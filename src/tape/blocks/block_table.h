// The block table: one entry per block identifier, giving its name, how it behaves and
// the reader of its body, then one per block of a PZX file that no identifier stands for.
// Reading, naming and dispatch all go through it, so a new block type is one entry here and
// one unit beside this file.
#ifndef ZARVEL_TAPE_BLOCKS_BLOCK_TABLE_H_
#define ZARVEL_TAPE_BLOCKS_BLOCK_TABLE_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "record/read_error.h"
#include "record/tape_reader.h"
#include "tape/blocks/block.h"

namespace zarvel {

struct ArchiveInfo;
struct CSWRecording;
struct PauseOrStopTapeCommand;
struct PzxDataBlock;
struct PzxPauseBlock;
struct PzxPulseBlock;
struct PzxUnknownBlock;
struct StandardSpeedDataBlock;
struct StopTapeIf48K;
struct TextDescription;

struct BlockTableEntry {
  // The identifier; 0xFF, that of every unlisted block, for a PZX file's own blocks.
  std::uint8_t id;
  std::string_view name;  // "StandardSpeedDataBlock", ..., "Undefined", "PZXPulses", ...
  BlockKind kind;         // the behaviours its record declares
  // Reads the body after the identifier byte; on failure the reader is back just after it.
  // Null for a PZX file's own blocks.
  ReadResult<BlockPtr> (*read)(TapeReader& reader, std::uint8_t id);
  const void* record;  // the record type, as RecordBlock names it in Block::record_type
  // Reads the size of the body the block declares (its bytes after the identifier) from the
  // body's start, and goes back there. Null for a PZX file's own blocks.
  ReadResult<std::uint64_t> (*body_size)(TapeReader& reader) = nullptr;
  // A PZX file's own block: its tag, empty for the unknown block, which keeps the tag it was
  // found under, and the reader of a body of `size` bytes (null for the unknown block).
  bool pzx = false;
  std::string_view tag = {};
  ReadResult<BlockPtr> (*read_pzx)(TapeReader& reader, std::uint32_t size) = nullptr;
};

// Every listed block type, in identifier order, then a PZX file's own blocks.
std::span<const BlockTableEntry> block_table();

// The entry of `id`, or nullptr when no block type has that identifier.
const BlockTableEntry* find_block_entry(std::uint8_t id);

// The entry of a PZX file's own block of `tag`, or nullptr when none has that tag.
const BlockTableEntry* find_pzx_entry(std::string_view tag);

// The entry `block` was made from: its record's own when that is a PZX file's own block,
// else its identifier's (the undefined block's for 0xFF).
const BlockTableEntry& block_entry(const Block& block);

// The size of the body that a block of `id` declares, the identifier just read: how far the
// block reaches, whatever its inside holds. An unlisted identifier declares it as the
// undefined block does. The reader goes back to the body's start.
ReadResult<std::uint64_t> read_body_size(std::uint8_t id, TapeReader& reader);

// Reads the body of one block whose identifier byte `id` was just consumed, and wraps the
// record as a Block; an unlisted identifier reads as an UndefinedBlockTypeBlock. On
// failure the reader is back just after the identifier byte.
ReadResult<BlockPtr> read_block(std::uint8_t id, TapeReader& reader);

// The block of a record that another tape format's reader made, as the block type whose
// record it is (a TAP block is a standard speed data block); the PZX blocks that no TZX
// block equals are read under 0xFF, as every unlisted identifier.
BlockPtr block_of(ArchiveInfo record);
BlockPtr block_of(CSWRecording record);
BlockPtr block_of(PauseOrStopTapeCommand record);
BlockPtr block_of(PzxDataBlock record);
BlockPtr block_of(PzxPauseBlock record);
BlockPtr block_of(PzxPulseBlock record);
BlockPtr block_of(PzxUnknownBlock record);
BlockPtr block_of(StandardSpeedDataBlock record);
BlockPtr block_of(StopTapeIf48K record);
BlockPtr block_of(TextDescription record);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_BLOCK_TABLE_H_
