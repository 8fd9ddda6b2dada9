// The Block interface: what one block of a tape is when it is listed or played.
#ifndef ZARVEL_TAPE_BLOCKS_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_BLOCK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "record/read_error.h"
#include "record/tape_reader.h"
#include "waveform/config.h"
#include "waveform/waveform.h"

namespace zarvel {

// What a block does besides giving its one-line text. Each block type's record declares
// its kind; RecordBlock (record_block.h) holds the record's functions to it.
struct BlockKind {
  bool sound = false;       // makes its own waveforms
  bool sets_level = false;  // decides the level the next block starts from
  bool details = false;     // adds description lines below its text
};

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
  // The identifier the block was read under; 0xFF for every unlisted one.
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
  // An address that names the type of record the block holds (see record_of); by default
  // null, for a block that holds no record.
  virtual const void* record_type() const { return nullptr; }

 protected:
  Block() = default;
  Block(const Block&) = default;
  Block& operator=(const Block&) = delete;
};

using BlockPtr = std::unique_ptr<Block>;

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_BLOCK_H_
