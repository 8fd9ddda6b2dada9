// A Block made of a record as read. Each block type's unit gives the record, which says in
// `static constexpr BlockKind kind` what it does, and free functions found by overloading
// on the record type:
//   std::string block_text(const R&);                                        always
//   std::vector<WaveformPtr> block_waveforms(const R&, const ConfigRef&, bool);  kind.sound
//   bool block_end_level(const R&, const ConfigRef&, bool);                  kind.sets_level
//   void block_details(const R&, LineSink&);                                 kind.details
// A declared behaviour without its function, or a function the kind does not declare,
// does not compile; what a kind leaves out gives the Block default (one EmptyWaveform,
// level unchanged, no detail lines).
#ifndef ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tape/blocks/block.h"

namespace zarvel {

template <typename Record>
class RecordBlock final : public Block {
 public:
  static constexpr BlockKind kKind = Record::kind;
  static_assert(
      kKind.sound ==
          requires(const Record& r, const ConfigRef& c, bool l) { block_waveforms(r, c, l); },
      "block_waveforms is defined exactly when the record's kind says sound");
  static_assert(
      kKind.sets_level ==
          requires(const Record& r, const ConfigRef& c, bool l) { block_end_level(r, c, l); },
      "block_end_level is defined exactly when the record's kind says sets_level");
  static_assert(
      kKind.details == requires(const Record& r, LineSink& sink) { block_details(r, sink); },
      "block_details is defined exactly when the record's kind says details");

  // `id` is the identifier the block was read under.
  RecordBlock(Record record, std::uint8_t id) : record_(std::move(record)), id_(id) {}

  std::string text() const override { return block_text(record_); }
  std::uint8_t id() const override { return id_; }

  std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const override {
    if constexpr (kKind.sound) {
      return block_waveforms(record_, config, start_level);
    } else {
      return Block::waveforms(config, start_level);
    }
  }

  bool end_level(const ConfigRef& config, bool start_level) const override {
    if constexpr (kKind.sets_level) {
      return block_end_level(record_, config, start_level);
    } else {
      return Block::end_level(config, start_level);
    }
  }

  BlockPtr clone() const override { return BlockPtr(new RecordBlock(*this)); }

  void add_details(LineSink& sink) const override {
    if constexpr (kKind.details) block_details(record_, sink);
  }

  const Record& record() const { return record_; }

  const void* record_type() const override { return &kRecordType; }
  // One object per record type; only its address is used.
  static constexpr char kRecordType = 0;

 private:
  RecordBlock(const RecordBlock&) = default;
  Record record_;
  std::uint8_t id_;
};

// Wraps a successfully read record as a block read under `id`.
template <typename Record>
ReadResult<BlockPtr> make_block(ReadResult<Record> record, std::uint8_t id) {
  if (!record) return tl::unexpected(std::move(record.error()));
  return std::make_unique<RecordBlock<Record>>(std::move(*record), id);
}

// The record of `block` when it holds a `Record`, else null. The flow walk asks this of
// every block it steps on; comparing one address is far cheaper than a dynamic_cast.
template <typename Record>
const Record* record_of(const Block& block) {
  if (block.record_type() != &RecordBlock<Record>::kRecordType) return nullptr;
  return &static_cast<const RecordBlock<Record>&>(block).record();
}

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_RECORD_BLOCK_H_
