#include "play/player.h"

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "waveform/empty_waveform.h"
#include "waveform/timing.h"

namespace zarvel {
namespace {

class SteadyPlayerClock final : public PlayerClock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
  void sleep_for(Duration duration) override { std::this_thread::sleep_for(duration); }
};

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
                 PlayOrder{TapeFlow::file_order(blocks.size()), {}}, std::move(clock)) {}

TapePlayer::TapePlayer(std::unique_ptr<AudioSink> sink, ConfigRef config,
                       const std::vector<BlockPtr>& blocks, const PlayOrder& order,
                       std::shared_ptr<PlayerClock> clock)
    : flow_(order.flow),
      stops_(order.stops),
      sink_(std::move(sink)),
      config_(std::move(config)),
      clock_(std::move(clock)),
      placeholder_(std::make_unique<EmptyWaveform>(config_)) {
  sink_->pause();
  stops_.resize(blocks.size());
  any_stop_ = std::find(stops_.begin(), stops_.end(), true) != stops_.end();
  tape_blocks_.reserve(blocks.size());
  for (const BlockPtr& block : blocks) tape_blocks_.push_back(block->clone());
  // One walk of the whole flow for the totals and the marks.
  Place at;
  at.cursor = flow_.begin();
  bool first_waveform = true;
  for (; at.index < block_count(); step(at)) {
    if (at.index % kMarkSpacing == 0) marks_.push_back(at);
    const BlockSound& heard = sound(at);
    if (at.index == 0) first_block_duration_ = heard.duration;
    if (first_waveform && !heard.waveforms.empty()) {
      first_waveform_duration_ = heard.waveforms.front();
      first_waveform = false;
    }
  }
  total_duration_ = at.start;
  waveform_count_ = at.first_waveform;
  looked_up_ = current_place_ = marks_.empty() ? at : marks_.front();
  next_stop_ = stop_from(0, std::nullopt);
  queue_ahead();
  // Leading blocks that last no time are never current, not even before the first turn.
  update_position();
}

const TapePlayer::BlockSound& TapePlayer::sound(std::size_t number, TapeSignal::State state,
                                                bool last) const {
  const std::size_t key =
      number * 8 + (last ? 4 : 0) + (state.level ? 2 : 0) + (state.pulse_open ? 1 : 0);
  auto [at, added] = sounds_.try_emplace(key);
  BlockSound& heard = at->second;
  if (added) {
    TapeSignal signal(config_, state);
    // Built here only to be measured; they are built again when the sound reaches them.
    for (const WaveformPtr& waveform : signal.next(*tape_blocks_[number], last)) {
      const Duration duration =
          std::max(waveform->duration().value_or(Duration::zero()), Duration::zero());
      heard.duration = saturating_add(heard.duration, duration);
      heard.waveforms.push_back(duration);
    }
    heard.end = signal.state();
  }
  return heard;
}

void TapePlayer::step(Place& place) const {
  const BlockSound& heard = sound(place);
  ++place.cursor;
  ++place.index;
  place.state = heard.end;
  place.start = saturating_add(place.start, heard.duration);
  place.first_waveform += heard.waveforms.size();
}

template <typename Before>
TapePlayer::Place TapePlayer::start_before(Before before) const {
  // The last mark before: marks come in the order of every measure of place.
  const auto after = std::partition_point(marks_.begin(), marks_.end(), before);
  Place from = marks_[static_cast<std::size_t>(after - marks_.begin()) - 1];
  for (const Place* near : std::array<const Place*, 2>{&looked_up_, &current_place_}) {
    if (near->index > from.index && near->index < block_count() && before(*near)) from = *near;
  }
  return from;
}

TapePlayer::Place TapePlayer::place(std::size_t index) const {
  Place at = start_before([&](const Place& p) { return p.index <= index; });
  while (at.index < index) step(at);
  looked_up_ = at;
  return at;
}

std::optional<TapePlayer::Place> TapePlayer::place_at(Duration position) const {
  if (block_count() == 0 || position >= total_duration_) return std::nullopt;
  Place at = start_before([&](const Place& p) { return p.start <= position; });
  // A block that lasts no time never holds the position.
  while (position - at.start >= sound(at).duration) step(at);
  looked_up_ = at;
  return at;
}

TapePlayer::Place TapePlayer::place_of_waveform(std::size_t waveform) const {
  Place at = start_before([&](const Place& p) { return p.first_waveform <= waveform; });
  while (waveform >= at.first_waveform + sound(at).waveforms.size()) step(at);
  looked_up_ = at;
  return at;
}

Duration TapePlayer::block_duration(std::size_t index) const {
  return sound(place(index)).duration;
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
  accumulated_ = block_count() == 0 ? Duration::zero() : place(target).start;
  update_position();
  stopped_by_.reset();
  // A stop moved to is passed, and so is any other at the same moment; the later ones hold.
  next_stop_ = stop_from(target, accumulated_);

  // The screen moves working copies as the tape plays; the sound starts them afresh.
  built_.clear();
  next_to_queue_ = current_waveform_;
  queue_ahead();
}

void TapePlayer::seek_to_position(Duration target) {
  const bool was_playing = !paused_;
  paused_ = true;
  sink_->stop();
  sink_->clear();
  stopped_by_.reset();
  built_.clear();
  target = std::clamp(target, Duration::zero(), total_duration_);
  if (const std::optional<Place> at = place_at(target)) {
    // Whole samples from the start of the waveform heard there, as that waveform counts them.
    Duration start = at->start;
    for (const Duration duration : sound(*at).waveforms) {
      if (target - start < duration) break;
      start += duration;
    }
    accumulated_ = start + samples_duration(*config_, sample_at(*config_, target - start));
    update_position();
    next_stop_ = stop_from(current_block_, accumulated_);
    next_to_queue_ = current_waveform_;
    queue_ahead();
    const Duration offset = waveform_progress().first;
    (void)sink_->seek_to(offset);
    // The screen shows the working copy, also while paused.
    (void)current_waveform_copy().seek_to(offset);
  } else {
    // The end: the last block and waveform stay current and nothing is left to hear.
    accumulated_ = total_duration_;
    next_stop_.reset();
    if (waveform_count_ > 0) {
      current_place_ = place_of_waveform(waveform_count_ - 1);
      current_block_ = current_place_.index;
      current_waveform_ = waveform_count_ - 1;
    }
    next_to_queue_ = waveform_count_;
  }
  if (was_playing) {
    sink_->play();
    started_at_ = clock_->now() + buffer_duration(*config_);
    paused_ = false;
  }
}

void TapePlayer::refill() {
  if (paused_) return;
  if (next_stop_) {
    const Duration stop_at = next_stop_->start;
    if (position() >= stop_at) {
      // Nothing past the stop was queued, so the sound has stopped there already.
      sink_->pause();
      accumulated_ = stop_at;
      paused_ = true;
      stopped_by_ = *next_stop_->cursor;
      // Stops that follow with no sound in between would stop the tape again at once.
      next_stop_ = stop_from(next_stop_->index + 1, stop_at);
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
  return next_stop_ ? next_stop_->first_waveform : waveform_count();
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
  // Blocks without waveforms never hold one.
  const Place holder = place_of_waveform(waveform);
  auto [at, added] = built_.try_emplace(holder.index);
  BuiltBlock& built = at->second;
  if (added) {
    TapeSignal signal(config_, holder.state);
    built.first = holder.first_waveform;
    built.pristine = signal.next(*tape_blocks_[*holder.cursor], is_last(holder));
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

std::optional<TapePlayer::Place> TapePlayer::stop_from(std::size_t index,
                                                       std::optional<Duration> passed) const {
  if (!any_stop_ || index >= block_count()) return std::nullopt;
  for (Place at = place(index); at.index < block_count(); step(at)) {
    if (stops_[*at.cursor] && (!passed || at.start > *passed)) return at;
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
  const Duration now = position();
  if (const std::optional<Place> at = place_at(now)) return {now - at->start, sound(*at).duration};
  // Past the end: what lies beyond it.
  return {now - total_duration_, first_block_duration_};
}

std::pair<Duration, Duration> TapePlayer::waveform_progress() const {
  const Duration now = position();
  const std::optional<Place> at = place_at(now);
  if (!at) return {now - total_duration_, first_waveform_duration_};
  Duration rest = now - at->start;
  for (const Duration duration : sound(*at).waveforms) {
    if (rest < duration) return {rest, duration};
    rest -= duration;
  }
  return {rest, first_waveform_duration_};  // not reached: the block holds the position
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
  if (const std::optional<Place> at = place_at(now)) {
    current_place_ = *at;
    current_block_ = at->index;
    Duration rest = now - at->start;
    current_waveform_ = at->first_waveform;
    for (const Duration duration : sound(*at).waveforms) {
      if (rest < duration) break;
      rest -= duration;
      ++current_waveform_;
    }
  }
  drop_unneeded_blocks();
}

}  // namespace zarvel
