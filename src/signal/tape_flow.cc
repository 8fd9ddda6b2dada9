#include "signal/tape_flow.h"

#include <algorithm>

#include <fmt/format.h>

#include "tape/blocks/call_sequence.h"
#include "tape/blocks/jump_to_block.h"
#include "tape/blocks/loop_end.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/pause_or_stop_tape_command.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/return_from_sequence.h"
#include "tape/blocks/select_block.h"
#include "tape/blocks/stop_tape_if_48k.h"

namespace zarvel {

// What each block of the tape does to the flow, read once from the blocks so that a walk
// neither looks at them again nor depends on them staying alive.
struct FlowMap {
  enum class Kind : std::uint8_t { Plain, Jump, LoopStart, LoopEnd, Call, Return };
  struct Step {
    Kind kind = Kind::Plain;
    std::int16_t offset = 0;        // a jump's
    std::uint16_t repetitions = 0;  // a loop start's
    std::size_t after_loop = 0;     // a loop start's: the block after the first loop end past it
    std::size_t first_call = 0;     // a call sequence's offsets in `calls`
    std::size_t call_count = 0;
  };

  // Every block once, in file order.
  explicit FlowMap(std::size_t block_count) : follow(false), size(block_count) {}

  FlowMap(const std::vector<BlockPtr>& blocks, bool follow_flow)
      : follow(follow_flow), size(blocks.size()) {
    if (!follow) return;
    steps.resize(size);
    std::size_t loop_end = size;  // the first loop end at or after the block looked at
    for (std::size_t i = size; i-- > 0;) {
      const Block& block = *blocks[i];
      Step& step = steps[i];
      if (const auto* jump = record_of<JumpToBlock>(block)) {
        step.kind = Kind::Jump;
        step.offset = jump->offset;
      } else if (const auto* start = record_of<LoopStart>(block)) {
        step.kind = Kind::LoopStart;
        step.repetitions = start->repititions;
        step.after_loop = std::min(loop_end + 1, size);
      } else if (const auto* sequence = record_of<CallSequence>(block)) {
        step.kind = Kind::Call;
        step.first_call = calls.size();
        step.call_count = sequence->block_offsets.size();
        for (const std::uint16_t offset : sequence->block_offsets) {
          calls.push_back(static_cast<std::int16_t>(offset));
        }
      } else if (record_of<LoopEnd>(block)) {
        step.kind = Kind::LoopEnd;
        loop_end = i;
      } else if (record_of<ReturnFromSequence>(block)) {
        step.kind = Kind::Return;
      }
    }
  }

  std::int16_t call_offset(std::size_t sequence, std::size_t index) const {
    return calls[steps[sequence].first_call + index];
  }

  bool follow;
  std::size_t size;
  std::size_t start = 0;    // the block heard first
  std::vector<Step> steps;  // one for each block when following
  std::vector<std::int16_t> calls;
};

namespace {

std::size_t number(std::size_t index) { return index + 1; }

tl::unexpected<std::string> fail(std::string message) { return tl::unexpected(std::move(message)); }

// The block `offset` blocks from `from`, or a message for one outside the tape. With
// `end_allowed`, the place just past the last block is the tape's end, not outside it.
tl::expected<std::size_t, std::string> target(const FlowMap& map, std::size_t from,
                                              std::int16_t offset, std::string_view verb,
                                              bool end_allowed = false) {
  const std::int64_t to = static_cast<std::int64_t>(from) + offset;
  const auto last = static_cast<std::int64_t>(map.size) - (end_allowed ? 0 : 1);
  if (to < 0 || to > last) {
    return fail(
        fmt::format("the tape's flow points outside the tape: block {} {} block {}, and the tape "
                    "has {} blocks",
                    number(from), verb, to + 1, map.size));
  }
  return static_cast<std::size_t>(to);
}

std::string too_long() {
  return fmt::format("the tape's flow is too long: it plays more than {} blocks", kMaxFlowBlocks);
}

}  // namespace

FlowCursor::FlowCursor(const FlowMap* map) : map_(map), at_(map ? map->start : 0) {}

FlowCursor& FlowCursor::operator++() {
  (void)step();  // a checked flow steps without failing
  return *this;
}

bool FlowCursor::operator==(std::default_sentinel_t) const {
  return map_ == nullptr || at_ >= map_->size;
}

tl::expected<void, std::string> FlowCursor::step() {
  if (!map_->follow) {
    ++at_;
    return {};
  }
  const FlowMap::Step& here = map_->steps[at_];
  switch (here.kind) {
    case FlowMap::Kind::Jump:
      return jump(here.offset);
    case FlowMap::Kind::LoopStart:
      return loop_start(here.repetitions);
    case FlowMap::Kind::Call:
      return call();
    case FlowMap::Kind::LoopEnd:
      if (loop_ && loop_->left > 0) {
        --loop_->left;
        at_ = loop_->block + 1;
      } else {
        loop_.reset();  // a loop end without a loop start is passed over
        ++at_;
      }
      break;
    case FlowMap::Kind::Return:
      if (call_) return next_call(call_->next + 1);
      ++at_;  // a return outside any call is passed over
      break;
    case FlowMap::Kind::Plain:
      ++at_;
      break;
  }
  return {};
}

tl::expected<void, std::string> FlowCursor::jump(std::int16_t offset) {
  if (offset == 0) {
    return fail(fmt::format("the tape's flow never ends: block {} jumps to itself", number(at_)));
  }
  // A jump just past the last block ends the tape; a call there could never return.
  auto to = target(*map_, at_, offset, "jumps to", true);
  if (!to) return tl::unexpected(std::move(to.error()));
  at_ = *to;
  return {};
}

tl::expected<void, std::string> FlowCursor::loop_start(std::uint16_t repetitions) {
  if (loop_) {
    return fail(fmt::format(
        "the tape's flow cannot be followed: block {} starts a loop inside the loop of block {}",
        number(at_), number(loop_->block)));
  }
  if (repetitions == 0) {
    // Played no times: on past the loop's end.
    at_ = map_->steps[at_].after_loop;
    return {};
  }
  loop_ = Loop{at_, static_cast<std::uint32_t>(repetitions - 1)};
  ++at_;
  return {};
}

tl::expected<void, std::string> FlowCursor::call() {
  if (call_) {
    return fail(
        fmt::format("the tape's flow cannot be followed: block {} calls from inside the sequence "
                    "that block {} calls",
                    number(at_), number(call_->block)));
  }
  call_ = Call{at_, 0};
  return next_call(0);
}

// Starts call `index` of the sequence, or goes on after the sequence when all are done.
tl::expected<void, std::string> FlowCursor::next_call(std::size_t index) {
  const std::size_t sequence = call_->block;
  if (index >= map_->steps[sequence].call_count) {
    at_ = sequence + 1;
    call_.reset();
    return {};
  }
  const std::int16_t offset = map_->call_offset(sequence, index);
  if (offset == 0) {
    return fail(fmt::format("the tape's flow never ends: block {} calls itself", number(sequence)));
  }
  auto to = target(*map_, sequence, offset, "calls");
  if (!to) return tl::unexpected(std::move(to.error()));
  call_->next = index;
  at_ = *to;
  return {};
}

// Checks a whole flow and names what is wrong with one past the cap.
struct FlowWalker {
  // The message for a flow that is still going after kMaxFlowBlocks blocks, or that came back
  // to a place it had been (which would go on past the cap, if not round). The walk is a
  // function of the cursor alone, so a flow that never ends runs round a cycle; Brent's
  // method finds its length and start without keeping any state but two cursors. The flow
  // is reported endless when it would have come back to a backward jump it had taken in the
  // same state (every cycle passes one) before the cap, as the player would hear it.
  static std::string past_the_cap(const FlowMap* map) {
    const auto advance = [](FlowCursor& cursor) {
      return cursor != std::default_sentinel && cursor.step().has_value();
    };
    // A cycle that starts and closes before the cap is found within three times the cap.
    const std::size_t limit = 4 * kMaxFlowBlocks;
    FlowCursor tortoise(map);
    FlowCursor hare(map);
    if (!advance(hare)) return too_long();
    std::size_t power = 1;
    std::size_t period = 1;
    for (std::size_t steps = 1; tortoise != hare; ++steps) {
      if (steps > limit) return too_long();
      if (power == period) {
        tortoise = hare;
        power *= 2;
        period = 0;
      }
      if (!advance(hare)) return too_long();
      ++period;
    }
    // The first place the walk repeats: `first` places, then the cycle.
    tortoise = hare = FlowCursor(map);
    for (std::size_t i = 0; i < period; ++i) (void)advance(hare);
    std::size_t first = 0;
    for (; tortoise != hare; ++first) {
      (void)advance(tortoise);
      (void)advance(hare);
    }
    // The first backward jump taken again in the same state.
    FlowCursor at(map);
    std::size_t index = 0;
    for (; index < first + period; ++index) (void)advance(at);
    for (; index < kMaxFlowBlocks; ++index) {
      const FlowMap::Step& step = map->steps[*at];
      if (step.kind == FlowMap::Kind::Jump && step.offset < 0) {
        return fmt::format("the tape's flow never ends: block {} jumps back to block {}",
                           number(*at), static_cast<std::int64_t>(number(*at)) + step.offset);
      }
      (void)advance(at);
    }
    return too_long();
  }

  // All a cursor's walk depends on, as plain values.
  struct Place {
    std::size_t at = 0;
    std::size_t loop = SIZE_MAX;
    std::uint32_t left = 0;
    std::size_t call = SIZE_MAX;
    std::size_t next = 0;
    bool operator==(const Place&) const = default;
  };
  // GCC cannot see that an optional's value is only read once set (its bug 80635) and warns
  // of the reads below when inlined with the sanitizers on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  static Place place_of(const FlowCursor& cursor) {
    Place place{.at = cursor.at_};
    if (cursor.loop_) {
      place.loop = cursor.loop_->block;
      place.left = cursor.loop_->left;
    }
    if (cursor.call_) {
      place.call = cursor.call_->block;
      place.next = cursor.call_->next;
    }
    return place;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

  // A pass of the loop playing: where it began (blocks heard before it) and the call it began
  // in. A pass is the blocks from the one after the loop start to the loop end that sends the
  // walk back there.
  struct Pass {
    std::size_t loop = SIZE_MAX;  // the loop start
    std::size_t began = 0;
    std::optional<FlowCursor::Call> call;
  };

  // At a loop end that sends the walk back for another pass: when the pass just heard began
  // in the same call as the next one will, every pass still to come is the same blocks again
  // (a pass depends on nothing else but the repetitions left, which only its loop end reads),
  // so they are counted at once, not walked. `heard` counts the loop end. Passes that would go
  // past the cap are left to the walk; the flow may have turned endless before the loop.
  static bool repeat_passes(FlowCursor& cursor, std::size_t& heard, Pass& pass) {
    const std::optional<FlowCursor::Loop>& loop = cursor.loop_;
    if (!loop || loop->left == 0 || cursor.map_->steps[cursor.at_].kind != FlowMap::Kind::LoopEnd) {
      return false;
    }
    if (pass.loop == loop->block && pass.call == cursor.call_) {
      const std::size_t length = heard - pass.began;
      if (loop->left <= (kMaxFlowBlocks - heard) / length) {
        heard += length * loop->left;
        cursor.loop_.reset();
        ++cursor.at_;
        pass = Pass{};
        return true;
      }
    }
    pass = Pass{loop->block, heard, cursor.call_};  // the next pass begins after this loop end
    return false;
  }

  static tl::expected<std::size_t, std::string> heard_blocks(const FlowMap* map) {
    FlowCursor cursor(map);
    std::size_t heard = 0;
    Pass pass;
    // A place the walk comes back to never ends. Most endless flows are a jump or two round
    // a few blocks, so the walk keeps one earlier place (Brent's method again: the place after
    // 1, 2, 4, ... steps) and stops as soon as it is back there, rather than at the cap.
    Place earlier = place_of(cursor);
    std::size_t since_earlier = 0;
    std::size_t kept_for = 1;
    while (cursor != std::default_sentinel) {
      if (heard == kMaxFlowBlocks) return fail(past_the_cap(map));
      ++heard;
      if (!repeat_passes(cursor, heard, pass)) {
        if (map->steps[*cursor].kind == FlowMap::Kind::LoopStart) {
          pass = Pass{*cursor, heard, cursor.call_};  // the first pass begins after it
        }
        if (auto stepped = cursor.step(); !stepped) {
          return tl::unexpected(std::move(stepped.error()));
        }
      }
      const Place here = place_of(cursor);
      if (here == earlier) return fail(past_the_cap(map));
      if (++since_earlier == kept_for) {
        earlier = here;
        since_earlier = 0;
        kept_for *= 2;
      }
    }
    if (cursor.call_) {
      return fail(
          fmt::format("the tape's flow never ends: block {} calls block {}, which never returns",
                      number(cursor.call_->block),
                      static_cast<std::int64_t>(number(cursor.call_->block)) +
                          map->call_offset(cursor.call_->block, cursor.call_->next)));
    }
    return heard;
  }
};

TapeFlow TapeFlow::file_order(std::size_t block_count) {
  return TapeFlow(std::make_shared<const FlowMap>(block_count), block_count);
}

tl::expected<TapeFlow, std::string> tape_flow(const std::vector<BlockPtr>& blocks, bool follow_flow,
                                              std::size_t start) {
  if (!follow_flow && start == 0) return TapeFlow::file_order(blocks.size());
  auto built = std::make_shared<FlowMap>(blocks, follow_flow);
  built->start = start;
  std::shared_ptr<const FlowMap> map = std::move(built);
  if (!follow_flow) return TapeFlow(std::move(map), blocks.size() - std::min(start, blocks.size()));
  auto heard = FlowWalker::heard_blocks(map.get());
  if (!heard) return tl::unexpected(std::move(heard.error()));
  return TapeFlow(std::move(map), *heard);
}

TapeStop tape_stop(const Block& block) {
  if (record_of<StopTapeIf48K>(block)) return TapeStop::On48K;
  if (const auto* select = record_of<SelectBlock>(block); select && !select->entries.empty()) {
    return TapeStop::Select;
  }
  if (const auto* pause = record_of<PauseOrStopTapeCommand>(block); pause && pause->pause == 0) {
    return TapeStop::Always;
  }
  return TapeStop::None;
}

}  // namespace zarvel
