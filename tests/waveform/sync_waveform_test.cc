/*
 * Checks a pair of pulses that each carry their own length and level. At 44100 Hz the usual
 * lengths, 667 and 735 T-states, play 8 and 9 samples, so the second pulse starts at sample 8 and
 * the pair ends at 17. Playing, seeking and the duration are all measured against those two
 * borders.
 */
#include "waveform/sync_waveform.h"

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "waveform/timing.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::config_at;
using testing::drain;
using testing::runs;
using testing::SampleRun;

TEST(SyncWaveform, PlaysBothPulsesAtTheirOwnLevels) {
  struct Case {
    std::uint16_t first;
    bool first_level;
    std::uint16_t second;
    bool second_level;
    std::vector<SampleRun> runs;
  };
  const Case cases[] = {
      {667, false, 735, true, {{kLow, 8}, {kHigh, 9}}},
      {667, true, 735, false, {{kHigh, 8}, {kLow, 9}}},
      {0, false, 735, true, {{kHigh, 9}}},  // an empty first pulse is stepped over
      {667, false, 0, true, {{kLow, 8}}},   // an empty second pulse ends it
      {0, false, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << "+" << c.second);
    SyncWaveform sync(config_at(), c.first, c.first_level, c.second, c.second_level);
    // The levels are given, not alternated, so stepping over an empty first pulse leaves the
    // second at its own level.
    EXPECT_EQ(runs(drain(sync)), c.runs);
    EXPECT_EQ(sync.next(), std::nullopt);
  }
}

TEST(SyncWaveform, DurationIsBothPulses) {
  const SyncWaveform sync(config_at(), 667, false, 735, true);
  EXPECT_EQ(sync.duration(), pulse_duration(*config_at(), 667) + pulse_duration(*config_at(), 735));
  EXPECT_EQ(sync.duration(), Duration(181406 + 204082));  // 8 and 9 samples at 44100
  EXPECT_EQ(SyncWaveform(config_at(44100, -100), 667, false, 735, true).duration(),
            Duration::zero());
}

TEST(SyncWaveform, SeekIntoTheSecondPulsePlaysOnlyItsRest) {
  SyncWaveform sync(config_at(), 667, false, 735, true);
  // Sample 11 is 3 into the second pulse, leaving 6 of its 9.
  ASSERT_TRUE(sync.seek_to(testing::time_of_sample(11, 44100)));
  EXPECT_TRUE(sync.has_started());
  EXPECT_EQ(runs(drain(sync)), (std::vector<SampleRun>{{kHigh, 6}}));

  // Seeking back from the end must bring the first pulse into play again, with 8 - 3 = 5 samples
  // left.
  ASSERT_TRUE(sync.seek_to(testing::time_of_sample(3, 44100)));
  EXPECT_EQ(runs(drain(sync)), (std::vector<SampleRun>{{kLow, 5}, {kHigh, 9}}));

  // A seek to zero also takes back the started state.
  ASSERT_TRUE(sync.seek_to(Duration::zero()));
  EXPECT_FALSE(sync.has_started());
  // 8 + 9 = 17 is the first position with no sample.
  ASSERT_TRUE(sync.seek_to(testing::time_of_sample(17, 44100)));
  EXPECT_EQ(sync.next(), std::nullopt);
}

TEST(SyncWaveform, DescribesItselfWithoutPicture) {
  SyncWaveform sync(config_at(), 667, false, 735, true);
  EXPECT_EQ(sync.text(), "SyncWaveform");
  EXPECT_EQ(pulse_picture(sync, 64), "");
  EXPECT_EQ(sync.data_view(), std::nullopt);
  EXPECT_FALSE(sync.has_started());
  sync.next();
  EXPECT_TRUE(sync.has_started());
}

}  // namespace
}  // namespace zarvel
