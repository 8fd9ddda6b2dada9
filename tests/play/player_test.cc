#include "play/player.h"

#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tape/blocks/call_sequence.h"
#include "tape/blocks/jump_to_block.h"
#include "tape/blocks/loop_end.h"
#include "tape/blocks/loop_start.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/return_from_sequence.h"

namespace zarvel {
namespace {

using namespace std::chrono_literals;

// Everything the fakes saw, in order; shared so it outlives the player that owns the sink.
struct Log {
  std::vector<std::string> calls;  // "pause", "play", "stop", "clear", "seek 123", "sleep 456"
  std::vector<WaveformPtr> appended;
  std::size_t queued = 1;  // what the sink reports as still queued
  // Each time a block's waveforms are asked for: its first waveform's id and the level.
  std::vector<std::pair<int, bool>> start_levels;

  std::vector<int> appended_ids() const;
  std::size_t count(const std::string& call) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
  }
};

// A waveform known by its number; it only tracks whether it has moved, and how many of its
// kind are alive.
class FakeWaveform final : public Waveform {
 public:
  FakeWaveform(ConfigRef config, int id, std::optional<Duration> duration)
      : Waveform(std::move(config)), id_(id), duration_(duration) {
    ++alive;
  }
  FakeWaveform(const FakeWaveform& other)
      : Waveform(other), id_(other.id_), duration_(other.duration_), started_(other.started_) {
    ++alive;
  }
  FakeWaveform& operator=(const FakeWaveform&) = delete;
  ~FakeWaveform() override { --alive; }
  static inline std::int64_t alive = 0;
  std::optional<float> next() override {
    started_ = true;
    return std::nullopt;
  }
  std::optional<Duration> duration() const override { return duration_; }
  SeekResult seek_to(Duration position) override {
    started_ = position > Duration::zero();
    return {};
  }
  std::string text() const override { return fmt::format("Fake {}", id_); }
  WaveformPtr clone() const override { return std::make_unique<FakeWaveform>(*this); }
  bool has_started() const override { return started_; }
  int id() const { return id_; }

 private:
  int id_;
  std::optional<Duration> duration_;
  bool started_ = false;
};

// The fakes' ids; the silent waveforms of the blocks that steer the flow are left out.
std::vector<int> Log::appended_ids() const {
  std::vector<int> ids;
  for (const WaveformPtr& w : appended) {
    if (const auto* fake = dynamic_cast<const FakeWaveform*>(w.get())) ids.push_back(fake->id());
  }
  return ids;
}

class FakeSink final : public AudioSink {
 public:
  explicit FakeSink(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void append(WaveformPtr source) override { log_->appended.push_back(std::move(source)); }
  void pause() override { log_->calls.push_back("pause"); }
  void play() override { log_->calls.push_back("play"); }
  void stop() override { log_->calls.push_back("stop"); }
  void clear() override { log_->calls.push_back("clear"); }
  SeekResult seek_to(Duration offset) override {
    log_->calls.push_back(fmt::format("seek {}", offset.count()));
    return tl::unexpected(SeekNotSupported{});  // the player must not care
  }
  std::size_t queued() const override { return log_->queued; }

 private:
  std::shared_ptr<Log> log_;
};

class FakeClock final : public PlayerClock {
 public:
  explicit FakeClock(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  TimePoint now() const override { return now_; }
  void sleep_for(Duration duration) override {
    log_->calls.push_back(fmt::format("sleep {}", duration.count()));
    now_ += duration;
  }
  void advance(Duration duration) { now_ += duration; }

 private:
  std::shared_ptr<Log> log_;
  TimePoint now_{std::chrono::hours(1)};
};

// A block of fake waveforms with the given durations (nullopt: the waveform reports none),
// numbered on from `first_id`; it flips the level when `flips`.
class FakeBlock final : public Block {
 public:
  FakeBlock(std::shared_ptr<Log> log, std::vector<std::optional<Duration>> durations, int first_id,
            bool flips)
      : log_(std::move(log)),
        durations_(std::move(durations)),
        first_id_(first_id),
        flips_(flips) {}
  std::string text() const override { return "Fake"; }
  std::uint8_t id() const override { return 0x12; }
  std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const override {
    log_->start_levels.emplace_back(first_id_, start_level);
    std::vector<WaveformPtr> list;
    for (std::size_t i = 0; i < durations_.size(); ++i) {
      list.push_back(
          std::make_unique<FakeWaveform>(config, first_id_ + static_cast<int>(i), durations_[i]));
    }
    return list;
  }
  bool end_level(const ConfigRef&, bool start_level) const override {
    return flips_ ? !start_level : start_level;
  }
  BlockPtr clone() const override { return std::make_unique<FakeBlock>(*this); }

 private:
  std::shared_ptr<Log> log_;
  std::vector<std::optional<Duration>> durations_;
  int first_id_;
  bool flips_;
};

// A block of one waveform whose duration depends on the level it starts at; it flips the level.
class LevelBlock final : public Block {
 public:
  LevelBlock(int id, Duration high, Duration low) : id_(id), high_(high), low_(low) {}
  std::string text() const override { return "Level"; }
  std::uint8_t id() const override { return 0x12; }
  std::vector<WaveformPtr> waveforms(const ConfigRef& config, bool start_level) const override {
    std::vector<WaveformPtr> list;
    list.push_back(std::make_unique<FakeWaveform>(config, id_, start_level ? high_ : low_));
    return list;
  }
  bool end_level(const ConfigRef&, bool start_level) const override { return !start_level; }
  BlockPtr clone() const override { return std::make_unique<LevelBlock>(*this); }

 private:
  int id_;
  Duration high_, low_;
};

// Blocks that steer a followed flow.
template <typename Record>
BlockPtr flow_block(Record record) {
  return std::make_unique<RecordBlock<Record>>(std::move(record), 0x20);
}

std::vector<Duration> durations(const TapePlayer& player) {
  std::vector<Duration> list;
  for (std::size_t i = 0; i < player.block_count(); ++i) list.push_back(player.block_duration(i));
  return list;
}

// A player on fakes; blocks are described by their waveforms' durations.
class PlayerTest : public ::testing::Test {
 protected:
  void build(const std::vector<std::vector<std::optional<Duration>>>& layout, Config config = {}) {
    player_ = std::make_unique<TapePlayer>(std::make_unique<FakeSink>(log_), make_config(config),
                                           fake_blocks(layout), clock_);
  }
  // `blocks` heard as their flow goes, those numbered in `stops` stopping the tape.
  void build_flow(const std::vector<BlockPtr>& blocks, const std::vector<bool>& stops = {}) {
    auto flow = tape_flow(blocks, true);
    ASSERT_TRUE(flow) << flow.error();
    player_ = std::make_unique<TapePlayer>(std::make_unique<FakeSink>(log_), make_config(), blocks,
                                           PlayOrder{std::move(*flow), stops}, clock_);
  }
  BlockPtr fake(std::vector<std::optional<Duration>> waveforms, int first_id) {
    return std::make_unique<FakeBlock>(log_, std::move(waveforms), first_id, false);
  }
  std::vector<BlockPtr> fake_blocks(
      const std::vector<std::vector<std::optional<Duration>>>& layout) {
    std::vector<BlockPtr> blocks;
    int id = 0;
    for (std::size_t b = 0; b < layout.size(); ++b) {
      blocks.push_back(std::make_unique<FakeBlock>(log_, layout[b], id, b % 2 == 0));
      id += static_cast<int>(layout[b].size());
    }
    return blocks;
  }
  // `count` blocks of one waveform each lasting `each`.
  void build_uniform(std::size_t count, Duration each) {
    build(std::vector<std::vector<std::optional<Duration>>>(count, {each}));
  }
  // Runs the clock so that the position (clock started one buffer ahead) reaches `p`
  // after a play() made at the current time; then refills.
  void play_to(Duration p) {
    player_->play();
    clock_->advance(200ms + p);
    player_->refill();
  }

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>(log_);
  std::unique_ptr<TapePlayer> player_;
};

std::vector<int> range(int from, int to) {
  std::vector<int> ids;
  for (int i = from; i < to; ++i) ids.push_back(i);
  return ids;
}

TEST_F(PlayerTest, NewQueuesTheFirstThousandInAPausedSink) {
  build_uniform(1500, 10ms);
  EXPECT_EQ(log_->calls, std::vector<std::string>{"pause"});
  EXPECT_EQ(log_->appended_ids(), range(0, 1000));
  EXPECT_TRUE(player_->paused());
  EXPECT_EQ(player_->waveform_count(), 1500u);
  EXPECT_EQ(player_->block_count(), 1500u);
  EXPECT_EQ(player_->total_duration(), 15s);
  EXPECT_EQ(player_->position(), 0ns);
  EXPECT_EQ(player_->current_block(), 0u);
  EXPECT_EQ(player_->current_waveform(), 0u);
}

TEST_F(PlayerTest, HoldsOnlyTheWaveformsOfTheQueuedWindow) {
  // Kept by the player: those not in the sink's log. Built for every block up front, a
  // long tape (a followed loop) would hold them all.
  const auto held = [&] {
    return FakeWaveform::alive - static_cast<std::int64_t>(log_->appended.size());
  };
  const std::int64_t most = 2 * static_cast<std::int64_t>(TapePlayer::kQueueAhead) + 2;
  build_uniform(5000, 10ms);
  EXPECT_LE(held(), most);
  player_->play();
  clock_->advance(200ms);
  for (int step = 0; step < 4000; ++step) {
    player_->refill();
    clock_->advance(10ms);
  }
  EXPECT_GT(player_->current_block(), 3900u);
  EXPECT_LE(held(), most);
  player_->seek_to_block(100);
  EXPECT_LE(held(), most);
  EXPECT_EQ(player_->current_waveform_copy().text(), "Fake 100");
}

TEST_F(PlayerTest, RefillQueuesEachWaveformOnceInOrder) {
  build_uniform(1500, 10ms);
  player_->play();
  clock_->advance(200ms);  // the clock starts one buffer after play()
  for (int step = 0; step < 1600; ++step) {
    player_->refill();
    clock_->advance(10ms);
  }
  EXPECT_EQ(log_->appended_ids(), range(0, 1500));
  EXPECT_EQ(player_->current_waveform(), 1499u);  // past the end it stays on the last one
  EXPECT_EQ(player_->current_block(), 1499u);
}

TEST_F(PlayerTest, RefillKeepsAtMostAThousandAheadOfTheCurrentWaveform) {
  build_uniform(1500, 10ms);
  play_to(250ms);  // inside waveform 25
  EXPECT_EQ(player_->current_waveform(), 25u);
  // refill counts from the current waveform it had before this turn's update (0), so the
  // window moves on at the next turn.
  player_->refill();
  EXPECT_EQ(log_->appended_ids(), range(0, 1025));
}

TEST_F(PlayerTest, RefillDoesNothingWhilePausedOrWhenTheSinkIsEmpty) {
  build_uniform(1500, 10ms);
  clock_->advance(1s);
  player_->refill();  // paused
  EXPECT_EQ(log_->appended.size(), 1000u);

  player_->play();
  clock_->advance(1s);
  log_->queued = 0;
  player_->refill();
  EXPECT_EQ(log_->appended.size(), 1000u);
  EXPECT_EQ(player_->current_waveform(), 0u);  // not even the position is updated

  log_->queued = 5;
  player_->refill();
  EXPECT_EQ(player_->current_waveform(), 80u);
  EXPECT_EQ(log_->appended.size(), 1000u);  // the window still starts at waveform 0
}

TEST_F(PlayerTest, ClockStartsOneBufferAfterPlayAndCarriesAcrossPauses) {
  build_uniform(10, 1s);
  player_->play();
  EXPECT_EQ(log_->calls.back(), "play");
  clock_->advance(150ms);
  EXPECT_EQ(player_->position(), 0ns);  // the start still lies ahead
  clock_->advance(350ms);
  EXPECT_EQ(player_->position(), 300ms);

  player_->toggle_pause();
  EXPECT_TRUE(player_->paused());
  EXPECT_EQ(log_->calls.back(), "pause");
  clock_->advance(5s);
  EXPECT_EQ(player_->position(), 300ms);

  player_->toggle_pause();  // resumes: the sink's source is put back where the clock stopped
  EXPECT_FALSE(player_->paused());
  EXPECT_EQ(log_->calls[log_->calls.size() - 2], "seek 300000000");
  EXPECT_EQ(log_->calls.back(), "play");
  clock_->advance(100ms);
  EXPECT_EQ(player_->position(), 300ms);
  clock_->advance(150ms);
  EXPECT_EQ(player_->position(), 350ms);

  player_->play();  // already playing: nothing
  EXPECT_EQ(log_->calls.back(), "play");
  EXPECT_EQ(log_->count("play"), 2u);
}

TEST_F(PlayerTest, PauseBeforeTheClockHasStartedAddsNothing) {
  build_uniform(10, 1s);
  player_->play();
  clock_->advance(100ms);
  player_->toggle_pause();
  clock_->advance(1s);
  EXPECT_EQ(player_->position(), 0ns);
  player_->toggle_pause();
  EXPECT_EQ(log_->count("seek 0"), 1u);
}

TEST_F(PlayerTest, ProgressAtBoundariesAndPastTheEnd) {
  // Blocks: [1 s + 0 + 2 s], [none], [3 s]. Waveforms: 1 s, 0, 2 s, none, 3 s.
  build({{1s, 0s, 2s}, {std::nullopt}, {3s}});
  EXPECT_EQ(durations(*player_), (std::vector<Duration>{3s, 0s, 3s}));
  EXPECT_EQ(player_->total_duration(), 6s);
  struct Case {
    Duration position;
    std::size_t block, waveform;
    std::pair<Duration, Duration> block_progress, waveform_progress;
  };
  const Case cases[] = {
      {0s, 0, 0, {0s, 3s}, {0s, 1s}},
      {999ms, 0, 0, {999ms, 3s}, {999ms, 1s}},
      {1s, 0, 2, {1s, 3s}, {0s, 2s}},  // a boundary belongs to the next item with a duration
      {3s, 2, 4, {0s, 3s}, {0s, 3s}},
      {5500ms, 2, 4, {2500ms, 3s}, {2500ms, 3s}},
      {6s, 2, 4, {0s, 3s}, {0s, 1s}},  // past the end: the excess and the first duration
      {7500ms, 2, 4, {1500ms, 3s}, {1500ms, 1s}},
  };
  player_->play();
  clock_->advance(200ms);
  Duration at = 0s;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position.count());
    clock_->advance(c.position - at);
    at = c.position;
    player_->refill();
    EXPECT_EQ(player_->position(), c.position);
    EXPECT_EQ(player_->current_block(), c.block);
    EXPECT_EQ(player_->current_waveform(), c.waveform);
    EXPECT_EQ(player_->block_progress(), c.block_progress);
    EXPECT_EQ(player_->waveform_progress(), c.waveform_progress);
  }
}

TEST_F(PlayerTest, BlocksWithoutDurationAreNeverCurrent) {
  // [text, data, text, data, text]: a text description yields one waveform of no duration.
  build({{std::nullopt}, {1s, 1s}, {std::nullopt}, {500ms}, {std::nullopt}});
  EXPECT_EQ(player_->current_block(), 1u);  // already at construction
  EXPECT_EQ(player_->current_waveform(), 1u);

  struct Case {
    std::size_t seek, block, waveform;
    Duration position;
  };
  const Case cases[] = {
      {0, 1, 1, 0s},
      {1, 1, 1, 0s},
      {2, 3, 4, 2s},
      {3, 3, 4, 2s},
      {4, 3, 4, 2500ms},  // nothing with sound follows: the indices stay where they
                          // were
      {0, 1, 1, 0s},
      {99, 1, 1, 2500ms},  // past the count: the last block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seek to " << c.seek);
    player_->seek_to_block(c.seek);
    EXPECT_EQ(player_->current_block(), c.block);
    EXPECT_EQ(player_->current_waveform(), c.waveform);
    EXPECT_EQ(player_->position(), c.position);
    EXPECT_TRUE(player_->paused());
  }
}

TEST_F(PlayerTest, SeekStopsClearsAndRequeuesFromTheTargetBlock) {
  build_uniform(1500, 10ms);
  play_to(3s);
  ASSERT_EQ(player_->current_waveform(), 300u);
  const std::size_t queued_before = log_->appended.size();
  log_->calls.clear();

  player_->seek_to_block(100);
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"stop", "clear"}));
  EXPECT_TRUE(player_->paused());
  EXPECT_EQ(player_->position(), 1s);
  EXPECT_EQ(player_->current_block(), 100u);
  EXPECT_EQ(player_->waveform_progress(), std::make_pair(Duration(0), Duration(10ms)));
  const std::vector<int> all = log_->appended_ids();
  EXPECT_EQ(std::vector<int>(all.begin() + static_cast<long>(queued_before), all.end()),
            range(100, 1100));

  clock_->advance(10s);  // paused: the position stays at the block's start
  EXPECT_EQ(player_->position(), 1s);
  player_->refill();
  EXPECT_EQ(log_->appended.size(), queued_before + 1000);

  player_->play();  // resumes from the start of the target block
  EXPECT_EQ(log_->calls.back(), "play");
  EXPECT_EQ(log_->calls[log_->calls.size() - 2], "seek 0");
  clock_->advance(200ms + 50ms);
  EXPECT_EQ(player_->position(), 1050ms);
}

TEST_F(PlayerTest, SeekRestartsWorkingCopiesThatTheScreenMoved) {
  build({{1s}, {1s}, {1s}});
  play_to(1500ms);
  ASSERT_EQ(player_->current_waveform(), 1u);
  player_->current_waveform_copy().seek_to(player_->waveform_progress().first);
  ASSERT_TRUE(player_->current_waveform_copy().has_started());

  player_->seek_to_block(1);
  ASSERT_EQ(player_->current_waveform(), 1u);
  EXPECT_FALSE(player_->current_waveform_copy().has_started());
  EXPECT_FALSE(log_->appended.back()->has_started());
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1, 2, 1, 2}));
}

TEST_F(PlayerTest, SeekBeforeTheFirstPlayShowsTheTargetBlock) {
  build({{1s}, {1s}, {1s}});
  player_->seek_to_block(2);
  EXPECT_EQ(player_->position(), 2s);
  EXPECT_EQ(player_->current_block(), 2u);
  player_->play();  // the sink already starts at the target: no seek of its source
  EXPECT_EQ(log_->count("seek 0"), 0u);
  clock_->advance(700ms);
  EXPECT_EQ(player_->position(), 2500ms);
}

TEST_F(PlayerTest, SeekToAPositionLandsOnAWholeSampleOfTheWaveformThere) {
  struct Case {
    const char* name;
    Duration target;
    Duration position;  // where it lands
    std::size_t block, waveform;
    std::vector<int> queued;  // ids appended by the seek
  };
  // One sample at 44100 Hz lasts 22676 ns (rounded); 10 µs is less than half of one.
  const Case cases[] = {
      {"inside the second waveform", 1250ms, 1250ms, 0, 1, {1, 2}},
      {"just after a waveform's start", 1s + 10us, 1s, 0, 1, {1, 2}},
      {"past half a sample", 1s + 12us, 1s + 22676ns, 0, 1, {1, 2}},
      {"inside the last block", 3s, 3s, 1, 2, {2}},
      {"before the start", -5s, 0s, 0, 0, {0, 1, 2}},
      {"past the end", 9s, 4s, 1, 2, {}},
  };
  for (const bool playing : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (playing ? " playing" : " paused"));
      log_ = std::make_shared<Log>();
      clock_ = std::make_shared<FakeClock>(log_);
      build({{1s, 1s}, {2s}});
      play_to(500ms);
      if (!playing) player_->toggle_pause();
      const std::size_t before = log_->appended.size();
      log_->calls.clear();

      player_->seek_to_position(c.target);
      EXPECT_EQ(player_->paused(), !playing);
      EXPECT_EQ(player_->position(), c.position);
      EXPECT_EQ(player_->current_block(), c.block);
      EXPECT_EQ(player_->current_waveform(), c.waveform);
      std::vector<int> queued;
      for (std::size_t i = before; i < log_->appended.size(); ++i) {
        queued.push_back(dynamic_cast<const FakeWaveform&>(*log_->appended[i]).id());
      }
      EXPECT_EQ(queued, c.queued);
      // The sink's first source continues from the sample landed on.
      std::vector<std::string> calls{"stop", "clear"};
      if (!c.queued.empty()) {
        calls.push_back(fmt::format("seek {}", player_->waveform_progress().first.count()));
      }
      if (playing) calls.push_back("play");
      EXPECT_EQ(log_->calls, calls);
      if (playing) {
        clock_->advance(200ms + 100ms);  // heard one buffer after the seek
        EXPECT_EQ(player_->position(), c.position + 100ms);
      }
    }
  }
}

TEST_F(PlayerTest, ASeekPastAStopPassesItAndOneBackBeforeItHoldsIt) {
  std::vector<BlockPtr> blocks;
  for (const auto& [id, duration] : {std::pair{0, 10ms}, {1, 0ms}, {2, 20ms}}) {
    blocks.push_back(fake({duration}, id));
  }
  build_flow(blocks, {false, true, false});
  play_to(2ms);
  player_->seek_to_position(15ms);
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 2}));  // past the stop: all queued
  clock_->advance(200ms + 1ms);
  player_->refill();
  EXPECT_FALSE(player_->paused());
  EXPECT_EQ(player_->stopped_by(), std::nullopt);

  player_->seek_to_position(5ms);
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 2, 0}));  // up to the stop only
  clock_->advance(200ms + 6ms);
  player_->refill();
  EXPECT_TRUE(player_->paused());
  EXPECT_EQ(player_->stopped_by(), 1u);
}

TEST_F(PlayerTest, LevelsCarryFromBlockToBlockStartingHigh) {
  build({{1s}, {1s}, {1s}, {1s}});  // even-numbered blocks flip the level
  // A block's waveforms are built again when the sound reaches them, at the same level.
  std::set<std::pair<int, bool>> asked(log_->start_levels.begin(), log_->start_levels.end());
  EXPECT_EQ(asked, (std::set<std::pair<int, bool>>{{0, true}, {1, false}, {2, false}, {3, true}}));
}

TEST_F(PlayerTest, BufferDurationAndStop) {
  struct Case {
    std::uint32_t rate, ms;
    std::optional<std::uint32_t> frames;
    Duration duration;
  };
  const Case cases[] = {
      {44100, 200, 8820, 200ms},
      {48000, 25, 1200, 25ms},
      {22050, 45, 992, 44988662ns},  // 992.25 frames, rounded down
      {44100, 10, 441, 10ms},
      {100, 5, 0, 0ns},
      {0, 200, 0, 0ns},  // no rate: no time, and no division by zero
      {65536, 65535, 4294901, 65534988403ns},
      {65536, 65536, std::nullopt, 65535995483ns},  // 2^32: taken whole, not wrapped
      {4000000, 2000, std::nullopt, 2s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.ms << " ms");
    Config config;
    config.sample_rate = c.rate;
    config.buffer_length_ms = c.ms;
    EXPECT_EQ(buffer_frames(config), c.frames);
    EXPECT_EQ(TapePlayer::buffer_duration(config), c.duration);
  }

  build_uniform(3, 1s);
  log_->calls.clear();
  player_->stop();
  EXPECT_EQ(log_->calls, (std::vector<std::string>{"sleep 210000000", "stop"}));
}

// Blocks heard again are played again, known by their numbers in the tape.
TEST_F(PlayerTest, BlocksPlayInTheOrderOfTheFlow) {
  std::vector<BlockPtr> blocks;
  blocks.push_back(fake({10ms}, 0));
  blocks.push_back(flow_block(LoopStart{2}));
  blocks.push_back(fake({20ms, 5ms}, 1));
  blocks.push_back(flow_block(LoopEnd{}));
  build_flow(blocks);
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1, 2, 1, 2}));
  ASSERT_EQ(player_->block_count(), 6u);
  EXPECT_EQ(player_->tape_block_count(), 4u);
  std::vector<std::size_t> numbers;
  for (std::size_t i = 0; i < player_->block_count(); ++i) {
    numbers.push_back(player_->block_number(i));
  }
  EXPECT_EQ(numbers, (std::vector<std::size_t>{0, 1, 2, 3, 2, 3}));
  EXPECT_EQ(durations(*player_), (std::vector<Duration>{10ms, 0ms, 25ms, 0ms, 25ms, 0ms}));
  EXPECT_EQ(player_->total_duration(), 60ms);
  play_to(40ms);
  EXPECT_EQ(player_->current_block(), 4u);
}

// Nothing past a stop is queued; reaching it pauses the tape there, and playing on queues
// the rest. A stop moved to by the user is passed.
TEST_F(PlayerTest, AStopPausesThereUntilPlayedOn) {
  std::vector<BlockPtr> blocks;
  for (const auto& [id, duration] : {std::pair{0, 10ms}, {1, 0ms}, {2, 20ms}, {3, 0ms}, {4, 5ms}}) {
    blocks.push_back(fake({duration}, id));
  }
  build_flow(blocks, {false, true, false, true, false});
  EXPECT_EQ(log_->appended_ids(), std::vector<int>{0});
  play_to(5ms);
  EXPECT_FALSE(player_->paused());
  EXPECT_FALSE(player_->finished());
  log_->queued = 0;  // the sound before the stop has all gone to the output
  EXPECT_FALSE(player_->finished());
  clock_->advance(7ms);
  player_->refill();
  EXPECT_TRUE(player_->paused());
  EXPECT_EQ(player_->stopped_by(), 1u);
  EXPECT_EQ(player_->position(), 10ms);
  EXPECT_EQ(player_->current_block(), 2u);
  EXPECT_EQ(log_->appended_ids(), std::vector<int>{0});

  player_->toggle_pause();  // space
  EXPECT_FALSE(player_->paused());
  EXPECT_EQ(player_->stopped_by(), std::nullopt);
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1, 2}));

  player_->seek_to_block(3);
  player_->play();
  clock_->advance(200ms + 1ms);
  player_->refill();
  EXPECT_FALSE(player_->paused());
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1, 2, 4}));  // from the block after it
}

// Stops with no sound between them stop the tape once; a stop first of all stops it before any
// sound, and one last of all after the last sound.
TEST_F(PlayerTest, StopsAtOneMomentStopOnce) {
  // Heard: the stop, 10 ms, the stop twice, 5 ms, the stop; each call returns on its own.
  std::vector<BlockPtr> blocks;
  blocks.push_back(flow_block(JumpToBlock{7}));
  blocks.push_back(fake({0ms}, 0));
  blocks.push_back(flow_block(ReturnFromSequence{}));
  blocks.push_back(fake({10ms}, 1));
  blocks.push_back(flow_block(ReturnFromSequence{}));
  blocks.push_back(fake({5ms}, 2));
  blocks.push_back(flow_block(ReturnFromSequence{}));
  const auto call = [](std::int16_t offset) { return static_cast<std::uint16_t>(offset); };
  blocks.push_back(
      flow_block(CallSequence{6, {call(-6), call(-4), call(-6), call(-6), call(-2), call(-6)}}));
  build_flow(blocks, {false, true});
  player_->play();
  player_->refill();
  EXPECT_EQ(player_->stopped_by(), 1u);
  EXPECT_EQ(player_->position(), 0ms);
  EXPECT_TRUE(log_->appended_ids().empty());

  player_->play();
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1}));
  clock_->advance(200ms + 10ms);
  player_->refill();
  EXPECT_EQ(player_->stopped_by(), 1u);
  EXPECT_EQ(player_->position(), 10ms);

  player_->play();
  player_->refill();
  EXPECT_FALSE(player_->paused()) << "the second stop at that moment stopped it again";
  clock_->advance(200ms + 5ms);
  player_->refill();
  EXPECT_EQ(player_->stopped_by(), 1u);
  EXPECT_EQ(player_->position(), 15ms);
  EXPECT_EQ(log_->appended_ids(), (std::vector<int>{0, 1, 0, 0, 2}));
  player_->play();
  log_->queued = 0;
  EXPECT_TRUE(player_->finished());
}

// A long loop is walked, not stored: any of its blocks, sought in any order, starts where
// walking the flow from the start puts it, heard at the level the blocks before it left.
TEST_F(PlayerTest, SeeksIntoALongLoopLandWhereWalkingLands) {
  constexpr int kRounds = 1000;
  std::vector<BlockPtr> blocks;
  blocks.push_back(flow_block(LoopStart{kRounds}));
  blocks.push_back(std::make_unique<LevelBlock>(0, 1ms, 3ms));
  blocks.push_back(fake({2ms}, 1));
  blocks.push_back(flow_block(LoopEnd{}));
  build_flow(blocks);

  // The flow walked by hand: the loop start, then each round the block that flips the level,
  // the steady block and the loop end.
  std::vector<Duration> starts, lengths;
  std::vector<std::size_t> numbers;
  Duration end = 0ms;
  const auto hear = [&](std::size_t number, Duration length) {
    starts.push_back(end);
    lengths.push_back(length);
    numbers.push_back(number);
    end += length;
  };
  hear(0, 0ms);
  for (int round = 0; round < kRounds; ++round) {
    hear(1, round % 2 == 0 ? 1ms : 3ms);
    hear(2, 2ms);
    hear(3, 0ms);
  }
  ASSERT_EQ(player_->block_count(), starts.size());
  EXPECT_EQ(player_->total_duration(), end);

  // Far apart, backwards, on both sides of the places the player keeps, one after another.
  const std::size_t targets[] = {2998, 1, 1024, 1023, 1025, 2049, 2048, 700, 701, 702, 1, 5};
  for (const std::size_t target : targets) {
    SCOPED_TRACE(testing::Message() << "seek to " << target);
    const std::size_t appended = log_->appended.size();
    player_->seek_to_block(target);
    EXPECT_EQ(player_->position(), starts[target]);
    EXPECT_EQ(player_->block_number(target), numbers[target]);
    EXPECT_EQ(player_->block_duration(target), lengths[target]);
    // The position rests in the first block with sound from there; its sound is queued first.
    std::size_t current = target;
    while (lengths[current] == 0ms) ++current;
    EXPECT_EQ(player_->current_block(), current);
    EXPECT_EQ(player_->block_progress(), std::make_pair(Duration(0), lengths[current]));
    ASSERT_GT(log_->appended.size(), appended);
    EXPECT_EQ(log_->appended[appended]->duration(), lengths[current]);
  }

  // Played on from a seek, the blocks come as walked.
  player_->seek_to_block(1540);
  play_to(9ms);
  std::size_t heard = 1540;
  while (starts[heard] + lengths[heard] <= starts[1540] + 9ms) ++heard;
  EXPECT_EQ(player_->current_block(), heard);
  EXPECT_EQ(durations(*player_), lengths);
}

TEST_F(PlayerTest, TapeWithoutBlocksIsSafe) {
  build({});
  EXPECT_EQ(player_->waveform_count(), 0u);
  EXPECT_TRUE(log_->appended.empty());
  EXPECT_EQ(player_->current_waveform_copy().text(), "EmptyWaveform");
  EXPECT_EQ(player_->total_duration(), 0ns);
  player_->play();
  clock_->advance(1s);
  player_->refill();
  EXPECT_EQ(player_->position(), 800ms);
  EXPECT_EQ(player_->block_progress(), std::make_pair(Duration(800ms), Duration(0)));
  EXPECT_EQ(player_->waveform_progress(), std::make_pair(Duration(800ms), Duration(0)));
  player_->seek_to_block(3);
  EXPECT_EQ(player_->position(), 0ns);
  EXPECT_EQ(player_->current_block(), 0u);
  player_->toggle_pause();
  player_->stop();
  EXPECT_TRUE(log_->appended.empty());
}

}  // namespace
}  // namespace zarvel
