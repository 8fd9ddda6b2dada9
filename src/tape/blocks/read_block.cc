// The dispatch from a block identifier to its record reader.
#include "tape/blocks.h"
#include "tape/blocks/archive_info.h"
#include "tape/blocks/call_sequence.h"
#include "tape/blocks/custom_info_block.h"
#include "tape/blocks/direct_recording.h"
#include "tape/blocks/emulation_info.h"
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

// Chooses the record reader by identifier and hands its result to make_block without looking at
// it, so a failed read is not handled here. The identifier has already been taken from the tape,
// and the readers start at the block's body. Most get only the tape reader and no size, so they
// must find the end of the body from its own fields.
ReadResult<BlockPtr> read_block(const ByteEnum<BlockType>& id, TapeReader& reader) {
  // Has to come before the switch, which dereferences known. For a byte that matches no BlockType
  // only id.byte is left to describe the block, so the raw value goes to the reader.
  if (!id.known) return make_block(read_UndefinedBlockTypeBlock(reader, id.byte));
  switch (*id.known) {
    case BlockType::StandardSpeedDataBlock:
      return make_block(read_StandardSpeedDataBlock(reader));
    case BlockType::TurboSpeedDataBlock:
      return make_block(read_TurboSpeedDataBlock(reader));
    case BlockType::PureTone:
      return make_block(read_PureTone(reader));
    case BlockType::PulseSequence:
      return make_block(read_PulseSequence(reader));
    case BlockType::PureDataBlock:
      return make_block(read_PureDataBlock(reader));
    case BlockType::DirectRecording:
      return make_block(read_DirectRecording(reader));
    // These four kinds are recognised but have no reader of their own. They share one, which is
    // given the byte because the record type alone would not tell them apart.
    case BlockType::C64ROMTypeDataBlock:
    case BlockType::C64TurboTapeDataBlock:
    case BlockType::CSWRecording:
    case BlockType::GeneralizedDataBlock:
      return make_block(read_UnsupportedBlockTypeBlock(reader, id.byte));
    case BlockType::PauseOrStopTapeCommand:
      return make_block(read_PauseOrStopTapeCommand(reader));
    case BlockType::GroupStart:
      return make_block(read_GroupStart(reader));
    case BlockType::GroupEnd:
      // Nothing is read from the tape here: a default-constructed result counts as a success and
      // holds a default GroupEnd.
      return make_block(ReadResult<GroupEnd>());
    case BlockType::JumpToBlock:
      return make_block(read_JumpToBlock(reader));
    case BlockType::LoopStart:
      return make_block(read_LoopStart(reader));
    case BlockType::LoopEnd:
      // Like the group end, this takes no bytes from the tape and cannot fail.
      return make_block(ReadResult<LoopEnd>());
    case BlockType::CallSequence:
      return make_block(read_CallSequence(reader));
    case BlockType::ReturnFromSequence:
      // Has the same outcome as read_ReturnFromSequence, which reads nothing either.
      return make_block(ReadResult<ReturnFromSequence>());
    case BlockType::SelectBlock:
      return make_block(read_SelectBlock(reader));
    case BlockType::StopTapeIf48K:
      return make_block(read_StopTapeIf48K(reader));
    case BlockType::SetSignalLevel:
      return make_block(read_SetSignalLevel(reader));
    case BlockType::TextDescription:
      return make_block(read_TextDescription(reader));
    case BlockType::MessageBlock:
      return make_block(read_MessageBlock(reader));
    case BlockType::ArchiveInfo:
      return make_block(read_ArchiveInfo(reader));
    case BlockType::HardwareType:
      return make_block(read_HardwareTypeBlock(reader));
    case BlockType::EmulationInfo:
      return make_block(read_EmulationInfo(reader));
    case BlockType::CustomInfoBlock:
      return make_block(read_CustomInfoBlock(reader));
    case BlockType::SnapshotBlock:
      return make_block(read_SnapshotBlock(reader));
    case BlockType::InstructionsBlock:
      return make_block(read_InstructionsBlock(reader));
    case BlockType::GlueBlock:
      return make_block(read_GlueBlock(reader));
    // Undefined is an enumerator as well, so it can arrive as a known value. It is read just like
    // a byte without an enumerator.
    case BlockType::Undefined:
      return make_block(read_UndefinedBlockTypeBlock(reader, id.byte));
  }
  // Reached only when known holds a value without a case above. The switch has no default label,
  // so a compiler that warns about unhandled enumerators can point out a new BlockType that lacks
  // a case.
  return make_block(read_UndefinedBlockTypeBlock(reader, id.byte));
}

}  // namespace zarvel
