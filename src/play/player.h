// The playback engine: turns a tape's blocks into one ordered list of waveforms, feeds
// copies of them to an AudioSink at most 1000 ahead of what is heard, and keeps a clock
// of the playing position. Waveforms are built as the sound reaches them and dropped once it
// has passed them, so memory does not grow with all the waveforms of a long followed flow.
// Used on one thread; the sink is the boundary to audio.
#ifndef ZARVEL_PLAY_PLAYER_H_
#define ZARVEL_PLAY_PLAYER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "play/audio_sink.h"
#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "tape/blocks/block.h"
#include "waveform/config.h"
#include "waveform/duration.h"
#include "waveform/waveform.h"

namespace zarvel {

// The player's view of time, injectable so tests neither sleep nor read the real clock.
class PlayerClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~PlayerClock() = default;
  virtual TimePoint now() const = 0;
  virtual void sleep_for(Duration duration) = 0;
};

// The monotonic clock and a real sleep.
std::shared_ptr<PlayerClock> steady_player_clock();

// Frames in the playback buffer: sample_rate × buffer_length_ms ÷ 1000, rounded down;
// nullopt when the product does not fit in 32 bits.
std::optional<std::uint32_t> buffer_frames(const Config& config);

// The blocks a player plays, in the order they are heard (a block may come more than once),
// and the tape's blocks that stop the tape when heard: the player pauses when it reaches one,
// as the user's pause would, and plays on when the user says so.
struct PlayOrder {
  TapeFlow flow;
  std::vector<bool> stops;  // by the tape's block number; shorter means no more stops
};

class TapePlayer {
 public:
  static constexpr std::size_t kQueueAhead = 1000;

  // Works out the time line (levels carried from block to block, starting high) and queues the
  // first waveforms on `sink`. Leaves the player and the sink paused. A tape without blocks gives
  // a player that holds no waveform and queues nothing.
  TapePlayer(std::unique_ptr<AudioSink> sink, ConfigRef config, const std::vector<BlockPtr>& blocks,
             std::shared_ptr<PlayerClock> clock = steady_player_clock());
  // The same for the blocks heard in `order`. The player's blocks are then the heard ones,
  // each with its number in the tape (block_number), and no sound is queued past a stop
  // before it has been reached.
  TapePlayer(std::unique_ptr<AudioSink> sink, ConfigRef config, const std::vector<BlockPtr>& blocks,
             const PlayOrder& order, std::shared_ptr<PlayerClock> clock = steady_player_clock());

  // Starts or resumes the clock and the sound.
  void play();
  // Pauses when playing, resumes when paused.
  void toggle_pause();
  // Moves to the start of block `index` (the last block when `index` is past it),
  // re-queues from there, and leaves the player paused.
  void seek_to_block(std::size_t index);
  // Moves to `target` in the tape (clamped to its start and end), on the first sample at or
  // after it within the waveform heard there, and re-queues from there; a playing tape plays
  // on from it, a paused one stays paused. Stops before the target are passed, later ones hold.
  void seek_to_position(Duration target);
  // Tops up the sink's queue and updates the current block and waveform. On reaching a
  // stop, pauses there instead.
  void refill();
  // Lets the buffered sound play out, then stops the sink.
  void stop();

  // The playing position.
  Duration position() const;
  // (offset in the current block, that block's duration); past the end, (position minus
  // the total, first block's duration); (position, 0) with no blocks.
  std::pair<Duration, Duration> block_progress() const;
  // The same for the current waveform.
  std::pair<Duration, Duration> waveform_progress() const;
  // The time the playback buffer holds: (rate × buffer ms ÷ 1000) samples at the rate;
  // zero at rate 0. A product past 32 bits is taken whole rather than wrapped.
  static Duration buffer_duration(const Config& config);

  // The played blocks: block(index) is the one played at `index`, requires index <
  // block_count().
  std::size_t block_count() const { return flow_.size(); }
  const Block& block(std::size_t index) const { return *tape_blocks_[block_number(index)]; }
  // The tape's block `number` (from 0), requires number < tape_block_count().
  const Block& tape_block(std::size_t number) const { return *tape_blocks_[number]; }
  // The number in the tape (from 0) of played block `index`, and how many the tape has.
  std::size_t block_number(std::size_t index) const { return *place(index).cursor; }
  std::size_t tape_block_count() const { return tape_blocks_.size(); }
  // How long played block `index` lasts.
  Duration block_duration(std::size_t index) const;
  // The tape's number of the block whose stop paused the player; nullopt once it plays again
  // or when the user paused it.
  std::optional<std::size_t> stopped_by() const { return stopped_by_; }
  // Whether the sound has run out: playing, nothing queued, and not waiting for the clock to
  // reach a stop.
  bool finished() const;
  // The waveforms in playing order, all blocks together.
  std::size_t waveform_count() const { return waveform_count_; }
  // The working copy of the waveform at current_waveform(), which the screen shows and seeks;
  // a silent EmptyWaveform when there is none.
  Waveform& current_waveform_copy();
  const Waveform& current_waveform_copy() const;
  Duration total_duration() const { return total_duration_; }
  std::size_t current_block() const { return current_block_; }
  std::size_t current_waveform() const { return current_waveform_; }
  bool paused() const { return paused_; }
  // The sink's count of queued sources.
  std::size_t queued() const { return sink_->queued(); }
  const ConfigRef& config() const { return config_; }

 private:
  // Played block `index`'s place on the time line: the flow there, the signal's state at its
  // start, when it starts and its first waveform among all.
  struct Place {
    FlowCursor cursor;
    std::size_t index = 0;
    TapeSignal::State state;
    Duration start{0};
    std::size_t first_waveform = 0;
  };
  // What a tape block gives when heard from a given state.
  struct BlockSound {
    std::vector<Duration> waveforms;  // their durations
    Duration duration{0};
    TapeSignal::State end;
  };
  // A place is kept every kMarkSpacing played blocks; any other is walked to from the nearest
  // one before it, so the time line costs memory by the file, not by the length of the flow.
  static constexpr std::size_t kMarkSpacing = 1024;

  // The sound of tape block `number` heard from `state`, worked out once; as the last block
  // played, with the tape's closing edge.
  const BlockSound& sound(std::size_t number, TapeSignal::State state, bool last) const;
  const BlockSound& sound(const Place& place) const {
    return sound(*place.cursor, place.state, is_last(place));
  }
  bool is_last(const Place& place) const { return place.index + 1 == block_count(); }
  // The place of the played block after `place`'s.
  void step(Place& place) const;
  // Played block `index`'s place; requires index < block_count().
  Place place(std::size_t index) const;
  // The place walked from: the latest of a mark, the last place looked up and the current
  // block's that is at or before the one sought by `before(place)`.
  template <typename Before>
  Place start_before(Before before) const;
  // The played block heard at `position`, skipping those that last no time; nullopt at or
  // past the end.
  std::optional<Place> place_at(Duration position) const;
  // The played block that holds waveform `waveform`; requires waveform < waveform_count().
  Place place_of_waveform(std::size_t waveform) const;

  void update_position();
  // The first waveform not to queue yet: that of the next stop, else the end.
  std::size_t queue_limit() const;
  // Queues from next_to_queue_ within the window and the limit.
  void queue_ahead();
  // The first stop among the played blocks from `index` on, if any, leaving out those heard at
  // or before `passed`.
  std::optional<Place> stop_from(std::size_t index, std::optional<Duration> passed) const;

  // A played block's waveforms: as built, for the sink's copies, and the working copies.
  struct BuiltBlock {
    std::size_t first = 0;  // its first waveform among all
    std::vector<WaveformPtr> pristine;
    std::vector<WaveformPtr> working;
  };
  // The played block that holds waveform `waveform`, built if it is not.
  BuiltBlock& built_block(std::size_t waveform) const;
  // Drops the built blocks that the sound has passed or that lie past what is queued.
  void drop_unneeded_blocks();

  std::vector<BlockPtr> tape_blocks_;  // one copy of each of the tape's blocks
  TapeFlow flow_;
  std::vector<bool> stops_;  // by tape block
  bool any_stop_ = false;
  std::vector<Place> marks_;  // of played blocks 0, kMarkSpacing, 2 × kMarkSpacing...
  mutable std::unordered_map<std::size_t, BlockSound> sounds_;  // by tape block and state
  mutable Place looked_up_;  // the last place found, to walk on from
  Place current_place_;
  std::optional<Place> next_stop_;
  std::optional<std::size_t> stopped_by_;
  std::size_t waveform_count_ = 0;
  Duration first_block_duration_{0};
  Duration first_waveform_duration_{0};
  mutable std::map<std::size_t, BuiltBlock> built_;  // by played block
  Duration total_duration_{0};
  Duration accumulated_{0};
  std::optional<PlayerClock::TimePoint> started_at_;
  std::unique_ptr<AudioSink> sink_;
  ConfigRef config_;
  std::shared_ptr<PlayerClock> clock_;
  WaveformPtr placeholder_;  // stands for the current waveform of a tape without any
  std::size_t current_block_ = 0;
  std::size_t current_waveform_ = 0;
  std::size_t next_to_queue_ = 0;
  bool paused_ = true;
};

}  // namespace zarvel

#endif  // ZARVEL_PLAY_PLAYER_H_
