/*
 * Turns identifier bytes into block types and names, and gives a block the behaviour it has unless
 * its class overrides it. A byte is checked before it becomes a BlockType, so the name lookup
 * normally gets a listed value. The defaults describe a silent block: one empty waveform, the
 * level passed on as it came, no extra lines. Nothing here keeps state.
 */
#include "tape/blocks.h"

#include "waveform/empty_waveform.h"

namespace zarvel {

// A cast alone would accept any byte, since the enum's underlying type is a full byte; the case
// list is what rejects gaps. So 0x29 gives nullopt, while 0xFF is itself listed and gives
// Undefined.
std::optional<BlockType> block_type_from_byte(std::uint8_t byte) {
  switch (byte) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x2A:
    case 0x2B:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x40:
    case 0x49:
    case 0x5A:
    case 0xFF:
      return static_cast<BlockType>(byte);
    default:
      return std::nullopt;
  }
}

// The views point at string literals, so they stay valid for the whole run.
std::string_view block_type_name(BlockType type) {
  switch (type) {
    case BlockType::StandardSpeedDataBlock:
      return "StandardSpeedDataBlock";
    case BlockType::TurboSpeedDataBlock:
      return "TurboSpeedDataBlock";
    case BlockType::PureTone:
      return "PureTone";
    case BlockType::PulseSequence:
      return "PulseSequence";
    case BlockType::PureDataBlock:
      return "PureDataBlock";
    case BlockType::DirectRecording:
      return "DirectRecording";
    case BlockType::C64ROMTypeDataBlock:
      return "C64ROMTypeDataBlock";
    case BlockType::C64TurboTapeDataBlock:
      return "C64TurboTapeDataBlock";
    case BlockType::CSWRecording:
      return "CSWRecording";
    case BlockType::GeneralizedDataBlock:
      return "GeneralizedDataBlock";
    case BlockType::PauseOrStopTapeCommand:
      return "PauseOrStopTapeCommand";
    case BlockType::GroupStart:
      return "GroupStart";
    case BlockType::GroupEnd:
      return "GroupEnd";
    case BlockType::JumpToBlock:
      return "JumpToBlock";
    case BlockType::LoopStart:
      return "LoopStart";
    case BlockType::LoopEnd:
      return "LoopEnd";
    case BlockType::CallSequence:
      return "CallSequence";
    case BlockType::ReturnFromSequence:
      return "ReturnFromSequence";
    case BlockType::SelectBlock:
      return "SelectBlock";
    case BlockType::StopTapeIf48K:
      return "StopTapeIf48K";
    case BlockType::SetSignalLevel:
      return "SetSignalLevel";
    case BlockType::TextDescription:
      return "TextDescription";
    case BlockType::MessageBlock:
      return "MessageBlock";
    case BlockType::ArchiveInfo:
      return "ArchiveInfo";
    case BlockType::HardwareType:
      return "HardwareType";
    case BlockType::EmulationInfo:
      return "EmulationInfo";
    case BlockType::CustomInfoBlock:
      return "CustomInfoBlock";
    case BlockType::SnapshotBlock:
      return "SnapshotBlock";
    case BlockType::InstructionsBlock:
      return "InstructionsBlock";
    case BlockType::GlueBlock:
      return "GlueBlock";
    case BlockType::Undefined:
      return "Undefined";
  }
  // Reached only by a value cast from an unlisted byte, such as 0x29. With no default case above,
  // a compiler can warn when an enumerator lacks a name.
  return "Undefined";
}

// The start level is ignored because silence has no edges to place. Each call builds a new
// waveform, which the caller owns and can play through without affecting another call.
std::vector<WaveformPtr> Block::waveforms(const ConfigRef& config, bool) const {
  std::vector<WaveformPtr> list;
  list.push_back(std::make_unique<EmptyWaveform>(config));
  return list;
}

bool Block::end_level(const ConfigRef&, bool start_level) const { return start_level; }

void Block::add_details(LineSink&) const {}

}  // namespace zarvel
