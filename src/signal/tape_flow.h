// The order in which a tape's blocks are heard. By default every block once, in file order;
// following the tape's flow, loops repeat their blocks and jumps and call sequences go where
// they point. A select block is a menu for a person and is not acted on here: a player that
// asks the person starts a flow again at the block chosen.
//
// The order is walked, never stored: a loop of 65535 repetitions in a file of a few bytes
// costs time to walk, not memory.
#ifndef ZARVEL_SIGNAL_TAPE_FLOW_H_
#define ZARVEL_SIGNAL_TAPE_FLOW_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "tape/blocks/block.h"

namespace zarvel {

// The most blocks a followed flow may play. A loop repeats at most 65535 times, but loops
// inside called sequences called again and again would multiply; a real tape stays far
// below this (a pilot built of single pulses in a loop is some 8000 blocks).
inline constexpr std::size_t kMaxFlowBlocks = std::size_t{1} << 20;

struct FlowMap;

// A place in a tape's flow: the file index of the block heard there, and the loop and the
// call it lies in. A small value, so a player can keep copies to walk on from. Valid while
// a TapeFlow it came from lives.
class FlowCursor {
 public:
  using value_type = std::size_t;
  using difference_type = std::ptrdiff_t;

  FlowCursor() = default;

  // The file index of the block heard here; requires a place before the end.
  std::size_t operator*() const { return at_; }
  // On to the next block heard.
  FlowCursor& operator++();
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const;
  // The same place in the same flow.
  bool operator==(const FlowCursor&) const = default;

 private:
  friend class TapeFlow;
  friend struct FlowWalker;
  struct Loop {
    std::size_t block = 0;   // the loop start
    std::uint32_t left = 0;  // repetitions still to come after the one playing
    bool operator==(const Loop&) const = default;
  };
  struct Call {
    std::size_t block = 0;  // the call sequence
    std::size_t next = 0;   // the call playing now
    bool operator==(const Call&) const = default;
  };

  explicit FlowCursor(const FlowMap* map);
  // One step, or why the flow cannot go on from here.
  tl::expected<void, std::string> step();
  tl::expected<void, std::string> jump(std::int16_t offset);
  tl::expected<void, std::string> loop_start(std::uint16_t repetitions);
  tl::expected<void, std::string> call();
  tl::expected<void, std::string> next_call(std::size_t index);

  const FlowMap* map_ = nullptr;
  std::size_t at_ = 0;
  std::optional<Loop> loop_;
  std::optional<Call> call_;
};

// A tape's heard order, checked once: walking it again cannot fail.
class TapeFlow {
 public:
  // Every one of `block_count` blocks once, in file order.
  static TapeFlow file_order(std::size_t block_count);

  // The blocks heard, by file index: for (std::size_t index : flow).
  FlowCursor begin() const { return FlowCursor(map_.get()); }
  std::default_sentinel_t end() const { return {}; }
  // How many blocks are heard.
  std::size_t size() const { return size_; }

 private:
  friend tl::expected<TapeFlow, std::string> tape_flow(const std::vector<BlockPtr>& blocks,
                                                       bool follow_flow, std::size_t start);
  TapeFlow(std::shared_ptr<const FlowMap> map, std::size_t size)
      : map_(std::move(map)), size_(size) {}

  std::shared_ptr<const FlowMap> map_;  // shared: the cursors point into it
  std::size_t size_ = 0;
};

// The order in which `blocks` are heard. With `follow_flow`, a flow that never ends, points
// outside the tape, nests what cannot nest or plays more than kMaxFlowBlocks blocks gives its
// message instead ("the tape's flow never ends: block 12 jumps back to block 9"); block
// numbers in it count from 1, as listings do. The flow begins at block `start` (the block a
// select block's entry names), as if the tape began there.
tl::expected<TapeFlow, std::string> tape_flow(const std::vector<BlockPtr>& blocks, bool follow_flow,
                                              std::size_t start = 0);

// What a block asks of a player that is heard: nothing, a stop until the user starts the
// tape again, that stop only on a 48K machine, or a stop for the user to choose where the
// tape goes on (a select block).
enum class TapeStop { None, Always, On48K, Select };
TapeStop tape_stop(const Block& block);

}  // namespace zarvel

#endif  // ZARVEL_SIGNAL_TAPE_FLOW_H_
