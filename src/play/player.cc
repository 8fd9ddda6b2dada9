#include "play/player.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "waveform/empty_waveform.h"

namespace zarvel {
namespace {

class SteadyPlayerClock final : public PlayerClock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

// The item that a position falls in: the first index whose duration is larger than what
// is left of the position, so an item lasting no time is never chosen. `index` is absent
// when the position is at or past the end; `offset` is then what lies beyond the end.
struct ItemAt {
  std::optional<std::size_t> index;
  Duration offset;
};

ItemAt item_at(const std::vector<Duration>& durations, Duration position) {
  Duration rest = position;
  for (std::size_t i = 0; i < durations.size(); ++i) {
    if (rest < durations[i]) return {i, rest};
    rest -= durations[i];
  }
  return {std::nullopt, rest};
}

std::pair<Duration, Duration> progress_in(const std::vector<Duration>& durations,
                                          Duration position) {
  const ItemAt at = item_at(durations, position);
  if (at.index) return {at.offset, durations[*at.index]};
  return {at.offset, durations.empty() ? Duration::zero() : durations.front()};
}

}  // namespace

std::shared_ptr<PlayerClock> steady_player_clock() { return std::make_shared<SteadyPlayerClock>(); }

std::optional<std::uint32_t> buffer_frames(const Config& config) {
  const std::uint64_t product =
      static_cast<std::uint64_t>(config.sample_rate) * config.buffer_length_ms;
  if (product > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(product / 1000);
}

TapePlayer::TapePlayer(std::unique_ptr<AudioSink> sink, ConfigRef config,
                       const std::vector<BlockPtr>& blocks, std::shared_ptr<PlayerClock> clock)
    : TapePlayer(std::move(sink), std::move(config), blocks,
                 PlayOrder{file_order(blocks.size()), {}}, std::move(clock)) {}

TapePlayer::TapePlayer(std::unique_ptr<AudioSink> sink, ConfigRef config,
                       const std::vector<BlockPtr>& blocks, const PlayOrder& order,
                       std::shared_ptr<PlayerClock> clock)
    : block_numbers_(order.blocks),
      tape_block_count_(blocks.size()),
      stops_(order.stops),
      sink_(std::move(sink)),
      config_(std::move(config)),
      clock_(std::move(clock)),
      placeholder_(std::make_unique<EmptyWaveform>(config_)) {
  sink_->pause();
  stops_.resize(order.blocks.size());
  tape_blocks_.reserve(blocks.size());
  for (const BlockPtr& block : blocks) tape_blocks_.push_back(block->clone());
  first_waveforms_.reserve(order.blocks.size());
  block_durations_.reserve(order.blocks.size());
  block_starts_.reserve(order.blocks.size());
  signal_states_.reserve(order.blocks.size());
  TapeSignal signal(config_);
  for (const std::size_t index : order.blocks) {
    first_waveforms_.push_back(waveform_durations_.size());
    block_starts_.push_back(total_duration_);
    signal_states_.push_back(signal.state());
    Duration block_duration{0};
    // Built here only to be measured; they are built again when the sound reaches them.
    for (const WaveformPtr& waveform : signal.next(*tape_blocks_[index])) {
      const Duration duration =
          std::max(waveform->duration().value_or(Duration::zero()), Duration::zero());
      block_duration = saturating_add(block_duration, duration);
      total_duration_ = saturating_add(total_duration_, duration);
      waveform_durations_.push_back(duration);
    }
    block_durations_.push_back(block_duration);
  }
  next_stop_ = stop_from(0, std::nullopt);
  queue_ahead();
  // Leading blocks that last no time are never current, not even before the first turn.
  update_position();
}

void TapePlayer::play() {
  if (!paused_) return;
  if (stopped_by_) {
    // Everything before the stop has been heard: the sound goes on from it.
    stopped_by_.reset();
    sink_->play();
    queue_ahead();
    started_at_ = clock_->now() + buffer_duration(*config_);
    paused_ = false;
    return;
  }
  // The sink has run ahead of what was heard by up to a buffer; put its current source
  // back where the clock says the sound stopped. A refusal leaves it where it is.
  if (started_at_) (void)sink_->seek_to(waveform_progress().first);
  sink_->play();
  // What enters the output buffer now is heard one buffer later.
  started_at_ = clock_->now() + buffer_duration(*config_);
  paused_ = false;
}

void TapePlayer::toggle_pause() {
  if (paused_) {
    play();
    return;
  }
  sink_->pause();
  stopped_by_.reset();
  if (started_at_) {
    const PlayerClock::TimePoint now = clock_->now();
    if (now > *started_at_) {
      accumulated_ =
          saturating_add(accumulated_, std::chrono::duration_cast<Duration>(now - *started_at_));
    }
  }
  paused_ = true;
}

void TapePlayer::seek_to_block(std::size_t index) {
  paused_ = true;
  sink_->stop();
  sink_->clear();
  const std::size_t target = block_count() == 0 ? 0 : std::min(index, block_count() - 1);
  accumulated_ = block_count() == 0 ? Duration::zero() : block_starts_[target];
  update_position();
  stopped_by_.reset();
  // A stop moved to is passed, and so is any other at the same moment; the later ones hold.
  next_stop_ = stop_from(target, accumulated_);

  // The screen moves working copies as the tape plays; the sound starts them afresh.
  built_.clear();
  next_to_queue_ = current_waveform_;
  queue_ahead();
}

void TapePlayer::refill() {
  if (paused_) return;
  if (next_stop_) {
    const Duration stop_at = block_starts_[*next_stop_];
    if (position() >= stop_at) {
      // Nothing past the stop was queued, so the sound has stopped there already.
      sink_->pause();
      accumulated_ = stop_at;
      paused_ = true;
      stopped_by_ = block_numbers_[*next_stop_];
      // Stops that follow with no sound in between would stop the tape again at once.
      next_stop_ = stop_from(*next_stop_ + 1, stop_at);
      update_position();
      return;
    }
  }
  if (sink_->queued() == 0) return;
  queue_ahead();
  update_position();
}

bool TapePlayer::finished() const {
  // Before a stop the sink runs dry while the clock has yet to reach the stop.
  const bool waiting_at_stop = next_stop_ && next_to_queue_ >= queue_limit();
  return !paused_ && sink_->queued() == 0 && !waiting_at_stop;
}

std::size_t TapePlayer::queue_limit() const {
  return next_stop_ ? first_waveforms_[*next_stop_] : waveform_count();
}

void TapePlayer::queue_ahead() {
  const std::size_t limit = std::min(queue_limit(), current_waveform_ + kQueueAhead);
  while (next_to_queue_ < limit) {
    const BuiltBlock& built = built_block(next_to_queue_);
    sink_->append(built.pristine[next_to_queue_ - built.first]->clone());
    ++next_to_queue_;
  }
  drop_unneeded_blocks();
}

TapePlayer::BuiltBlock& TapePlayer::built_block(std::size_t waveform) const {
  // The last played block starting at or before the waveform: blocks without waveforms start
  // where the next one does.
  const auto after = std::upper_bound(first_waveforms_.begin(), first_waveforms_.end(), waveform);
  const auto index = static_cast<std::size_t>(after - first_waveforms_.begin()) - 1;
  auto [at, added] = built_.try_emplace(index);
  BuiltBlock& built = at->second;
  if (added) {
    TapeSignal signal(config_, signal_states_[index]);
    built.first = first_waveforms_[index];
    built.pristine = signal.next(block(index));
    for (const WaveformPtr& waveform : built.pristine) built.working.push_back(waveform->clone());
  }
  return built;
}

void TapePlayer::drop_unneeded_blocks() {
  if (built_.empty()) return;
  // Kept: the current waveform's block, and the blocks after it up to the last queued.
  const std::size_t last = std::max(current_waveform_ + 1, next_to_queue_) - 1;
  for (auto at = built_.begin(); at != built_.end();) {
    const BuiltBlock& built = at->second;
    const std::size_t end = built.first + built.pristine.size();
    if (end <= current_waveform_ || built.first > last) {
      at = built_.erase(at);
    } else {
      ++at;
    }
  }
}

std::optional<std::size_t> TapePlayer::stop_from(std::size_t index,
                                                 std::optional<Duration> passed) const {
  for (std::size_t i = index; i < stops_.size(); ++i) {
    if (stops_[i] && (!passed || block_starts_[i] > *passed)) return i;
  }
  return std::nullopt;
}

void TapePlayer::stop() {
  clock_->sleep_for(buffer_duration(*config_) + std::chrono::milliseconds(10));
  sink_->stop();
}

Duration TapePlayer::position() const {
  // Before the first start the position is what a seek set (zero otherwise), so a seek
  // made before playing shows the block that will be heard.
  if (!started_at_ || paused_) return accumulated_;
  const PlayerClock::TimePoint now = clock_->now();
  if (now <= *started_at_) return accumulated_;
  return saturating_add(accumulated_, std::chrono::duration_cast<Duration>(now - *started_at_));
}

std::pair<Duration, Duration> TapePlayer::block_progress() const {
  return progress_in(block_durations_, position());
}

std::pair<Duration, Duration> TapePlayer::waveform_progress() const {
  return progress_in(waveform_durations_, position());
}

Duration TapePlayer::buffer_duration(const Config& config) {
  if (config.sample_rate == 0) return Duration::zero();
  const std::uint64_t frames =
      static_cast<std::uint64_t>(config.sample_rate) * config.buffer_length_ms / 1000;
  return duration_from_seconds(static_cast<double>(frames) /
                               static_cast<double>(config.sample_rate));
}

Waveform& TapePlayer::current_waveform_copy() {
  if (current_waveform_ >= waveform_count()) return *placeholder_;
  const BuiltBlock& built = built_block(current_waveform_);
  return *built.working[current_waveform_ - built.first];
}

const Waveform& TapePlayer::current_waveform_copy() const {
  if (current_waveform_ >= waveform_count()) return *placeholder_;
  const BuiltBlock& built = built_block(current_waveform_);
  return *built.working[current_waveform_ - built.first];
}

void TapePlayer::update_position() {
  const Duration now = position();
  if (const ItemAt block = item_at(block_durations_, now); block.index) {
    current_block_ = *block.index;
  }
  if (const ItemAt waveform = item_at(waveform_durations_, now); waveform.index) {
    current_waveform_ = *waveform.index;
  }
  drop_unneeded_blocks();
}

}  // namespace zarvel
