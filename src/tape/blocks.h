// Block identifiers and the Block interface: what one block of a tape is when it is
// listed or played.
#ifndef ZARVEL_TAPE_BLOCKS_H_
#define ZARVEL_TAPE_BLOCKS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/config.h"
#include "record/byte_enum.h"
#include "record/read_error.h"
#include "record/tape_reader.h"
#include "waveform/waveform.h"

namespace zarvel {

enum class BlockType : std::uint8_t {
  StandardSpeedDataBlock = 0x10,
  TurboSpeedDataBlock = 0x11,
  PureTone = 0x12,
  PulseSequence = 0x13,
  PureDataBlock = 0x14,
  DirectRecording = 0x15,
  C64ROMTypeDataBlock = 0x16,
  C64TurboTapeDataBlock = 0x17,
  CSWRecording = 0x18,
  GeneralizedDataBlock = 0x19,
  PauseOrStopTapeCommand = 0x20,
  GroupStart = 0x21,
  GroupEnd = 0x22,
  JumpToBlock = 0x23,
  LoopStart = 0x24,
  LoopEnd = 0x25,
  CallSequence = 0x26,
  ReturnFromSequence = 0x27,
  SelectBlock = 0x28,
  StopTapeIf48K = 0x2A,
  SetSignalLevel = 0x2B,
  TextDescription = 0x30,
  MessageBlock = 0x31,
  ArchiveInfo = 0x32,
  HardwareType = 0x33,
  EmulationInfo = 0x34,
  CustomInfoBlock = 0x35,
  SnapshotBlock = 0x40,
  InstructionsBlock = 0x49,
  GlueBlock = 0x5A,
  Undefined = 0xFF,
};

// The listed BlockType for `byte`, or nullopt.
std::optional<BlockType> block_type_from_byte(std::uint8_t byte);
// "StandardSpeedDataBlock", ..., "HardwareType", ..., "Undefined".
std::string_view block_type_name(BlockType type);

// Receives a block's extra description lines.
class LineSink {
 public:
  virtual ~LineSink() = default;
  virtual void add_line(std::string_view text) = 0;
};

// One block, immutable after reading; copies share its data bytes.
class Block {
 public:
  virtual ~Block() = default;

  // The one-line display text; text taken from the tape is already made safe.
  virtual std::string text() const = 0;
  // The TZX block ID.
  virtual std::uint8_t id() const = 0;
  // The block's sound in playing order, fresh waveforms at their start; never empty (a
  // block without sound gives one EmptyWaveform on `config`).
  virtual std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const;
  // The level the next block starts from; by default `start_level`.
  virtual bool end_level(const ConfigRef& config, bool start_level) const;
  // An independent copy sharing the data bytes.
  virtual std::unique_ptr<Block> clone() const = 0;
  // Passes zero or more extra description lines to `sink`, in order; by default none.
  virtual void add_details(LineSink& sink) const;

 protected:
  Block() = default;
  Block(const Block&) = default;
  Block& operator=(const Block&) = delete;
};

using BlockPtr = std::unique_ptr<Block>;

// Reads the body of one block whose identifier byte was just consumed, and wraps the
// record as a Block. On failure the reader is back just after the identifier byte.
ReadResult<BlockPtr> read_block(const ByteEnum<BlockType>& id, TapeReader& reader);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_H_
