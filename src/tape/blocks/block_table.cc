#include "tape/blocks/block_table.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

#include "tape/blocks/archive_info.h"
#include "tape/blocks/call_sequence.h"
#include "tape/blocks/csw_recording.h"
#include "tape/blocks/custom_info_block.h"
#include "tape/blocks/direct_recording.h"
#include "tape/blocks/emulation_info.h"
#include "tape/blocks/generalized_data_block.h"
#include "tape/blocks/glue_block.h"
#include "tape/blocks/group_end.h"
#include "tape/blocks/group_start.h"
#include "tape/blocks/hardware_type.h"
#include "tape/blocks/instructions_block.h"
#include "tape/blocks/jump_to_block.h"
#include "tape/blocks/loop_end.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/message_block.h"
#include "tape/blocks/pause_or_stop_tape_command.h"
#include "tape/blocks/pulse_sequence.h"
#include "tape/blocks/pure_data_block.h"
#include "tape/blocks/pure_tone.h"
#include "tape/blocks/pzx_blocks.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/return_from_sequence.h"
#include "tape/blocks/select_block.h"
#include "tape/blocks/set_signal_level.h"
#include "tape/blocks/snapshot_block.h"
#include "tape/blocks/standard_speed_data_block.h"
#include "tape/blocks/stop_tape_if_48k.h"
#include "tape/blocks/text_description.h"
#include "tape/blocks/turbo_speed_data_block.h"
#include "tape/blocks/undefined_block_type_block.h"

namespace zarvel {
namespace {

// Calls a unit's reader, read_R(reader), read_R(reader, id) or, for a type kept but not
// played, read_R(reader, id, name), and wraps its record.
template <auto Read>
ReadResult<BlockPtr> read_entry(TapeReader& reader, std::uint8_t id) {
  if constexpr (std::is_invocable_v<decltype(Read), TapeReader&, std::uint8_t, std::string_view>) {
    return make_block(Read(reader, id, find_block_entry(id)->name), id);
  } else if constexpr (std::is_invocable_v<decltype(Read), TapeReader&, std::uint8_t>) {
    return make_block(Read(reader, id), id);
  } else {
    return make_block(Read(reader), id);
  }
}

// Calls a PZX unit's reader of a body of `size` bytes, and wraps its record.
template <auto Read>
ReadResult<BlockPtr> read_pzx_entry(TapeReader& reader, std::uint32_t size) {
  return make_block(Read(reader, size), 0xFF);
}

// Never defined, because it is only named inside decltype: it deduces the record type from a
// reader's signature. `Args` lets readers with an extra identifier parameter match too.
template <typename Record, typename... Args>
Record record_of(ReadResult<Record> (*)(TapeReader&, Args...));

template <typename Record>
constexpr const void* kRecordTag = &RecordBlock<Record>::kRecordType;

// The count of `width` bytes at `at` bytes into the body, which starts where the reader
// stands; the reader goes back there.
ReadResult<std::uint64_t> read_count(TapeReader& reader, unsigned at, unsigned width) {
  const std::uint64_t start = reader.position();
  std::uint64_t count = 0;
  ReadResult<void> read = reader.seek(start + at);
  for (unsigned i = 0; read && i < width; ++i) {
    if (auto byte = reader.read_u8()) {
      count |= std::uint64_t{*byte} << (8 * i);
    } else {
      read = tl::unexpected(std::move(byte.error()));
    }
  }
  if (auto back = reader.seek(start); !back) return tl::unexpected(std::move(back.error()));
  if (!read) return tl::unexpected(std::move(read.error()));
  return count;
}

// The body size of a block laid out as `Fixed` bytes of fields, then as many `Unit`-byte
// items as the `Width`-byte count at `At` in those fields says (no items when `Width` is 0).
template <std::uint64_t Fixed, unsigned At = 0, unsigned Width = 0, std::uint64_t Unit = 1>
ReadResult<std::uint64_t> laid_out(TapeReader& reader) {
  if constexpr (Width == 0) {
    return Fixed;
  } else {
    auto count = read_count(reader, At, Width);
    if (!count) return tl::unexpected(std::move(count.error()));
    return Fixed + *count * Unit;
  }
}

// Every unlisted identifier's block: a 4-byte length, then that many bytes.
constexpr auto kUndefinedSize = laid_out<4, 0, 4>;

// The entry whose reader is `Read` and whose body is `Size` long; its kind is the kind of the
// record `Read` returns.
template <auto Read, auto Size>
constexpr BlockTableEntry entry(std::uint8_t id, std::string_view name) {
  using Record = decltype(record_of(Read));
  return {id, name, Record::kind, &read_entry<Read>, kRecordTag<Record>, Size};
}

// The entry of a PZX file's own block read by `Read`.
template <auto Read>
constexpr BlockTableEntry pzx_entry(std::string_view tag, std::string_view name) {
  using Record = decltype(record_of(Read));
  return {.id = 0xFF,
          .name = name,
          .kind = Record::kind,
          .read = nullptr,
          .record = kRecordTag<Record>,
          .pzx = true,
          .tag = tag,
          .read_pzx = &read_pzx_entry<Read>};
}

// The entry of a PZX file's block of a tag this reader does not know.
constexpr BlockTableEntry pzx_unknown_entry() {
  return {.id = 0xFF,
          .name = "PZXUnknownBlock",
          .kind = PzxUnknownBlock::kind,
          .read = nullptr,
          .record = kRecordTag<PzxUnknownBlock>,
          .pzx = true};
}

constexpr BlockTableEntry kBlockTable[] = {
    entry<read_StandardSpeedDataBlock, laid_out<4, 2, 2>>(0x10, "StandardSpeedDataBlock"),
    entry<read_TurboSpeedDataBlock, laid_out<0x12, 0x0F, 3>>(0x11, "TurboSpeedDataBlock"),
    entry<read_PureTone, laid_out<4>>(0x12, "PureTone"),
    entry<read_PulseSequence, laid_out<1, 0, 1, 2>>(0x13, "PulseSequence"),
    entry<read_PureDataBlock, laid_out<0x0A, 7, 3>>(0x14, "PureDataBlock"),
    entry<read_DirectRecording, laid_out<8, 5, 3>>(0x15, "DirectRecording"),
    entry<read_UnsupportedBlockTypeBlock, laid_out<4, 0, 4>>(0x16, "C64ROMTypeDataBlock"),
    entry<read_UnsupportedBlockTypeBlock, laid_out<4, 0, 4>>(0x17, "C64TurboTapeDataBlock"),
    entry<read_CSWRecording, laid_out<4, 0, 4>>(0x18, "CSWRecording"),
    entry<read_GeneralizedDataBlock, laid_out<4, 0, 4>>(0x19, "GeneralizedDataBlock"),
    entry<read_PauseOrStopTapeCommand, laid_out<2>>(0x20, "PauseOrStopTapeCommand"),
    entry<read_GroupStart, laid_out<1, 0, 1>>(0x21, "GroupStart"),
    entry<read_GroupEnd, laid_out<0>>(0x22, "GroupEnd"),
    entry<read_JumpToBlock, laid_out<2>>(0x23, "JumpToBlock"),
    entry<read_LoopStart, laid_out<2>>(0x24, "LoopStart"),
    entry<read_LoopEnd, laid_out<0>>(0x25, "LoopEnd"),
    entry<read_CallSequence, laid_out<2, 0, 2, 2>>(0x26, "CallSequence"),
    entry<read_ReturnFromSequence, laid_out<0>>(0x27, "ReturnFromSequence"),
    entry<read_SelectBlock, laid_out<2, 0, 2>>(0x28, "SelectBlock"),
    entry<read_StopTapeIf48K, laid_out<4, 0, 4>>(0x2A, "StopTapeIf48K"),
    entry<read_SetSignalLevel, laid_out<4, 0, 4>>(0x2B, "SetSignalLevel"),
    entry<read_TextDescription, laid_out<1, 0, 1>>(0x30, "TextDescription"),
    entry<read_MessageBlock, laid_out<2, 1, 1>>(0x31, "MessageBlock"),
    entry<read_ArchiveInfo, laid_out<2, 0, 2>>(0x32, "ArchiveInfo"),
    entry<read_HardwareTypeBlock, laid_out<1, 0, 1, 3>>(0x33, "HardwareType"),
    entry<read_EmulationInfo, laid_out<8>>(0x34, "EmulationInfo"),
    entry<read_CustomInfoBlock, laid_out<0x14, 0x10, 4>>(0x35, "CustomInfoBlock"),
    entry<read_SnapshotBlock, laid_out<4, 1, 3>>(0x40, "SnapshotBlock"),
    entry<read_InstructionsBlock, read_InstructionsBlock_size>(0x49, "InstructionsBlock"),
    entry<read_GlueBlock, laid_out<9>>(0x5A, "GlueBlock"),
    entry<read_UndefinedBlockTypeBlock, kUndefinedSize>(0xFF, "Undefined"),
    pzx_entry<read_PzxPulseBlock>("PULS", "PZXPulses"),
    pzx_entry<read_PzxDataBlock>("DATA", "PZXData"),
    pzx_entry<read_PzxPauseBlock>("PAUS", "PZXPause"),
    pzx_unknown_entry(),
};

// The rows of identifiers come first; a PZX file's own blocks follow them.
constexpr std::size_t kIdentifierCount =
    static_cast<std::size_t>(std::find_if(std::begin(kBlockTable), std::end(kBlockTable),
                                          [](const BlockTableEntry& entry) { return entry.pzx; }) -
                             std::begin(kBlockTable));
constexpr std::span<const BlockTableEntry> kIdentifierRows(kBlockTable, kIdentifierCount);
constexpr std::span<const BlockTableEntry> kPzxRows(kBlockTable + kIdentifierCount,
                                                    std::size(kBlockTable) - kIdentifierCount);

constexpr bool ids_ascend() {
  for (std::size_t i = 1; i < kIdentifierRows.size(); ++i) {
    if (kIdentifierRows[i - 1].id >= kIdentifierRows[i].id) return false;
  }
  for (const BlockTableEntry& entry : kPzxRows) {
    if (!entry.pzx) return false;
  }
  return true;
}
// The lookup below searches by halves.
static_assert(ids_ascend(),
              "block table entries must be in ascending identifier order, PZX's own last");

// The identifier of the entry whose record is `Record`. Searched once at run time: the
// sanitizer builds do not take a comparison of two tags' addresses as a constant. A record
// of no identifier (PZX's own) gives 0xFF; the tests check the identifiers.
template <typename Record>
std::uint8_t id_of_record() {
  for (const BlockTableEntry& entry : kBlockTable) {
    if (entry.record == kRecordTag<Record>) return entry.id;
  }
  return 0xFF;
}

template <typename Record>
BlockPtr block_of_record(Record record) {
  // One static for each record type, so the table is searched on the first call for that type and
  // later calls reuse the result.
  static const std::uint8_t id = id_of_record<Record>();
  return std::make_unique<RecordBlock<Record>>(std::move(record), id);
}

}  // namespace

// The table has static storage, so this span and the entry pointers from `find_block_entry` stay
// valid for the whole run.
std::span<const BlockTableEntry> block_table() { return kBlockTable; }

const BlockTableEntry* find_block_entry(std::uint8_t id) {
  const auto found = std::lower_bound(
      kIdentifierRows.begin(), kIdentifierRows.end(), id,
      [](const BlockTableEntry& entry, std::uint8_t wanted) { return entry.id < wanted; });
  return found != kIdentifierRows.end() && found->id == id ? &*found : nullptr;
}

const BlockTableEntry* find_pzx_entry(std::string_view tag) {
  for (const BlockTableEntry& entry : kPzxRows) {
    if (!entry.tag.empty() && entry.tag == tag) return &entry;
  }
  return nullptr;
}

const BlockTableEntry& block_entry(const Block& block) {
  const BlockTableEntry* entry = find_block_entry(block.id());
  if (entry && entry->id != 0xFF) return *entry;
  for (const BlockTableEntry& pzx : kPzxRows) {
    if (pzx.record == block.record_type()) return pzx;
  }
  // Every unlisted identifier was read as 0xFF, the undefined block.
  return *find_block_entry(0xFF);
}

ReadResult<std::uint64_t> read_body_size(std::uint8_t id, TapeReader& reader) {
  if (const BlockTableEntry* entry = find_block_entry(id)) return entry->body_size(reader);
  return kUndefinedSize(reader);
}

// An unlisted identifier still reaches the undefined block's reader as it was read, while the
// block itself is filed under 0xFF: for 0x29 the reader gets 0x29 and the block 0xFF. An
// identifier of 0xFF is listed and takes the table's path.
ReadResult<BlockPtr> read_block(std::uint8_t id, TapeReader& reader) {
  if (const BlockTableEntry* entry = find_block_entry(id)) return entry->read(reader, id);
  // Every unlisted identifier is one undefined block, 0xFF.
  return make_block(read_UndefinedBlockTypeBlock(reader, id), 0xFF);
}

// These overloads are the way in to `block_of_record`, which is local to this namespace block;
// another record type needs its own overload here. Each takes its record by value and moves it on
// into the block. An ArchiveInfo gets 0x32 from its table entry.
BlockPtr block_of(ArchiveInfo record) { return block_of_record(std::move(record)); }
BlockPtr block_of(CSWRecording record) { return block_of_record(std::move(record)); }
BlockPtr block_of(PauseOrStopTapeCommand record) { return block_of_record(std::move(record)); }
BlockPtr block_of(PzxDataBlock record) { return block_of_record(std::move(record)); }
BlockPtr block_of(PzxPauseBlock record) { return block_of_record(std::move(record)); }
BlockPtr block_of(PzxPulseBlock record) { return block_of_record(std::move(record)); }
BlockPtr block_of(PzxUnknownBlock record) { return block_of_record(std::move(record)); }
BlockPtr block_of(StandardSpeedDataBlock record) { return block_of_record(std::move(record)); }
BlockPtr block_of(StopTapeIf48K record) { return block_of_record(std::move(record)); }
BlockPtr block_of(TextDescription record) { return block_of_record(std::move(record)); }

}  // namespace zarvel
