#include "signal/tape_flow.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "tape/blocks/call_sequence.h"
#include "tape/blocks/jump_to_block.h"
#include "tape/blocks/loop_end.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/pause_or_stop_tape_command.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/return_from_sequence.h"
#include "tape/blocks/stop_tape_if_48k.h"

namespace zarvel {
namespace {

// Walks the flow one block at a time. The walk is deterministic, so a state seen twice means
// it never ends; every endless walk passes a backward jump again and again, so the states at
// backward jumps are the ones kept.
class FlowWalk {
 public:
  explicit FlowWalk(const std::vector<BlockPtr>& blocks)
      : blocks_(blocks),
        kinds_(blocks.size()),
        loop_end_after_(blocks.size() + 1, blocks.size()),
        flow_after_(blocks.size() + 1, blocks.size()) {
    for (std::size_t i = blocks.size(); i-- > 0;) {
      kinds_[i] = kind_of(*blocks[i]);
      loop_end_after_[i] = kinds_[i] == Kind::LoopEnd ? i : loop_end_after_[i + 1];
      flow_after_[i] = kinds_[i] != Kind::Plain ? i : flow_after_[i + 1];
    }
  }

  tl::expected<std::vector<std::size_t>, std::string> run() {
    while (at_ < blocks_.size()) {
      if (order_.size() == kMaxFlowBlocks) return too_long();
      order_.push_back(at_);
      if (auto stepped = step(); !stepped) return tl::unexpected(std::move(stepped.error()));
    }
    if (call_) {
      return fail(
          fmt::format("the tape's flow never ends: block {} calls block {}, which never returns",
                      number(call_->block), number(call_->target)));
    }
    return std::move(order_);
  }

 private:
  // A walk may take a million steps over a few blocks, so what each block does to the flow is
  // looked up once.
  enum class Kind : std::uint8_t { Plain, Jump, LoopStart, LoopEnd, Call, Return };

  static Kind kind_of(const Block& block) {
    if (record_of<JumpToBlock>(block)) return Kind::Jump;
    if (record_of<LoopStart>(block)) return Kind::LoopStart;
    if (record_of<LoopEnd>(block)) return Kind::LoopEnd;
    if (record_of<CallSequence>(block)) return Kind::Call;
    if (record_of<ReturnFromSequence>(block)) return Kind::Return;
    return Kind::Plain;
  }

  struct Loop {
    std::size_t block;   // the loop start
    std::uint32_t left;  // repetitions still to come after the one playing
  };
  struct Call {
    std::size_t block;  // the call sequence
    std::size_t next;   // the call playing now
    std::size_t target;
  };
  using State = std::tuple<std::size_t, std::size_t, std::uint32_t, std::size_t, std::size_t>;

  static std::size_t number(std::size_t index) { return index + 1; }
  static tl::unexpected<std::string> fail(std::string message) {
    return tl::unexpected(std::move(message));
  }
  static tl::unexpected<std::string> too_long() {
    return fail(
        fmt::format("the tape's flow is too long: it plays more than {} blocks", kMaxFlowBlocks));
  }

  // The block `offset` blocks from `from`, or a message for one outside the tape.
  tl::expected<std::size_t, std::string> target(std::size_t from, std::int16_t offset,
                                                std::string_view verb) const {
    const std::int64_t to = static_cast<std::int64_t>(from) + offset;
    if (to < 0 || to >= static_cast<std::int64_t>(blocks_.size())) {
      return fail(
          fmt::format("the tape's flow points outside the tape: block {} {} block {}, and the tape "
                      "has {} blocks",
                      number(from), verb, to + 1, blocks_.size()));
    }
    return static_cast<std::size_t>(to);
  }

  tl::expected<void, std::string> step() {
    switch (kinds_[at_]) {
      case Kind::Plain:
        ++at_;
        return {};
      case Kind::Jump:
        return jump(record_of<JumpToBlock>(*blocks_[at_])->offset);
      case Kind::LoopStart:
        return loop_start(record_of<LoopStart>(*blocks_[at_])->repititions);
      case Kind::Call:
        return call(*record_of<CallSequence>(*blocks_[at_]));
      case Kind::LoopEnd:
        if (loop_ && loop_->left > 0 && flow_after_[loop_->block + 1] == at_) {
          return repeat_plain_loop();
        }
        if (loop_ && loop_->left > 0) {
          --loop_->left;
          at_ = loop_->block + 1;
        } else {
          loop_.reset();  // a loop end without a loop start is passed over
          ++at_;
        }
        return {};
      case Kind::Return:
        if (call_) return next_call(call_->next + 1);
        ++at_;  // a return outside any call is passed over
        return {};
    }
    return {};
  }

  tl::expected<void, std::string> jump(std::int16_t offset) {
    if (offset == 0)
      return fail(fmt::format("the tape's flow never ends: block {} jumps to itself", number(at_)));
    auto to = target(at_, offset, "jumps to");
    if (!to) return tl::unexpected(std::move(to.error()));
    if (offset < 0) {
      const State state{at_, loop_ ? loop_->block : blocks_.size(), loop_ ? loop_->left : 0,
                        call_ ? call_->block : blocks_.size(), call_ ? call_->next : 0};
      if (!seen_.insert(state).second) {
        return fail(fmt::format("the tape's flow never ends: block {} jumps back to block {}",
                                number(at_), number(*to)));
      }
    }
    at_ = *to;
    return {};
  }

  // At the end of the first pass of a loop whose blocks do nothing to the flow, the passes
  // still to come are the same blocks again: they are added at once, not walked.
  tl::expected<void, std::string> repeat_plain_loop() {
    const std::size_t pass = at_ - loop_->block;  // the loop's blocks and its end
    if (loop_->left > (kMaxFlowBlocks - order_.size()) / pass) return too_long();
    const std::size_t start = order_.size() - pass;
    order_.resize(order_.size() + pass * loop_->left);
    for (std::size_t copy = 1; copy <= loop_->left; ++copy) {
      std::copy_n(order_.begin() + static_cast<std::ptrdiff_t>(start), pass,
                  order_.begin() + static_cast<std::ptrdiff_t>(start + copy * pass));
    }
    loop_.reset();
    ++at_;
    return {};
  }

  tl::expected<void, std::string> loop_start(std::uint16_t repetitions) {
    if (loop_) {
      return fail(fmt::format(
          "the tape's flow cannot be followed: block {} starts a loop inside the loop of block {}",
          number(at_), number(loop_->block)));
    }
    if (repetitions == 0) {
      // Played no times: on past the loop's end.
      at_ = std::min(loop_end_after_[at_ + 1] + 1, blocks_.size());
      return {};
    }
    loop_ = Loop{at_, static_cast<std::uint32_t>(repetitions - 1)};
    ++at_;
    return {};
  }

  tl::expected<void, std::string> call(const CallSequence&) {
    if (call_) {
      return fail(
          fmt::format("the tape's flow cannot be followed: block {} calls from inside the sequence "
                      "that block {} calls",
                      number(at_), number(call_->block)));
    }
    call_ = Call{at_, 0, at_};
    return next_call(0);
  }

  // Starts call `index` of the sequence, or goes on after the sequence when all are done.
  tl::expected<void, std::string> next_call(std::size_t index) {
    const CallSequence& sequence = *record_of<CallSequence>(*blocks_[call_->block]);
    if (index >= sequence.block_offsets.size()) {
      at_ = call_->block + 1;
      call_.reset();
      return {};
    }
    const auto offset = static_cast<std::int16_t>(sequence.block_offsets[index]);
    if (offset == 0)
      return fail(
          fmt::format("the tape's flow never ends: block {} calls itself", number(call_->block)));
    auto to = target(call_->block, offset, "calls");
    if (!to) return tl::unexpected(std::move(to.error()));
    call_->next = index;
    call_->target = *to;
    at_ = *to;
    return {};
  }

  const std::vector<BlockPtr>& blocks_;
  std::vector<Kind> kinds_;
  std::vector<std::size_t> loop_end_after_;  // the first loop end at or after each index
  std::vector<std::size_t> flow_after_;  // the first block at or after each index that is not plain
  std::vector<std::size_t> order_;
  std::size_t at_ = 0;
  std::optional<Loop> loop_;
  std::optional<Call> call_;
  std::set<State> seen_;
};

}  // namespace

tl::expected<std::vector<std::size_t>, std::string> play_order(const std::vector<BlockPtr>& blocks,
                                                               bool follow_flow) {
  if (follow_flow) return FlowWalk(blocks).run();
  return file_order(blocks.size());
}

std::vector<std::size_t> file_order(std::size_t block_count) {
  std::vector<std::size_t> order(block_count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

TapeStop tape_stop(const Block& block) {
  if (record_of<StopTapeIf48K>(block)) return TapeStop::On48K;
  if (const auto* pause = record_of<PauseOrStopTapeCommand>(block); pause && pause->pause == 0) {
    return TapeStop::Always;
  }
  return TapeStop::None;
}

}  // namespace zarvel
