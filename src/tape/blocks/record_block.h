// A Block made of a record as read. Each block type's unit gives the record and free
// functions for its behaviour, found by overloading on the record type:
//   std::string block_text(const R&);                                      required
//   std::uint8_t block_id(const R&);                                       required
//   std::vector<WaveformPtr> block_waveforms(const R&, const ConfigRef&, bool);  optional
//   bool block_end_level(const R&, const ConfigRef&, bool);                optional
//   void block_details(const R&, LineSink&);                               optional
// A missing optional one gives the Block default (one EmptyWaveform, level unchanged,
// no detail lines).
#ifndef ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tape/blocks.h"

namespace zarvel {

template <typename Record>
class RecordBlock final : public Block {
 public:
  explicit RecordBlock(Record record) : record_(std::move(record)) {}

  std::string text() const override { return block_text(record_); }
  std::uint8_t id() const override { return block_id(record_); }

  std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const override {
    if constexpr (requires { block_waveforms(record_, config, start_level); }) {
      return block_waveforms(record_, config, start_level);
    } else {
      return Block::waveforms(config, start_level);
    }
  }

  bool end_level(const ConfigRef& config, bool start_level) const override {
    if constexpr (requires { block_end_level(record_, config, start_level); }) {
      return block_end_level(record_, config, start_level);
    } else {
      return start_level;
    }
  }

  BlockPtr clone() const override { return BlockPtr(new RecordBlock(*this)); }

  void add_details(LineSink& sink) const override {
    if constexpr (requires { block_details(record_, sink); }) block_details(record_, sink);
  }

  const Record& record() const { return record_; }

 private:
  RecordBlock(const RecordBlock&) = default;
  Record record_;
};

// Wraps a successfully read record as a block.
template <typename Record>
ReadResult<BlockPtr> make_block(ReadResult<Record> record) {
  if (!record) return tl::unexpected(std::move(record.error()));
  return std::make_unique<RecordBlock<Record>>(std::move(*record));
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_
