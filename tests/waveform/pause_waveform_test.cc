/*
 * Pauses of a given number of milliseconds are played, sought and described, and the samples are
 * compared with counts worked out from the sample rate. A low pause opens with one silent sample,
 * the lead-in, before it goes low; a silent pause stays silent throughout. Whether the lead-in is
 * still due is state kept apart from the position, so the order of playing and seeking changes
 * what is heard. Seeking at or beyond the length is also treated differently from seeking just
 * short of it.
 */
#include "waveform/pause_waveform.h"

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::config_at;
using testing::drain;
using testing::runs;
using testing::SampleRun;
using testing::skip;

TEST(PauseWaveform, LowAndSilentPauses) {
  struct Case {
    bool low;
    std::uint16_t length_ms;
    std::uint32_t rate;
    std::vector<SampleRun> runs;
    Duration duration;
  };
  // The sample count is length times rate over 1000, rounded down: 3 ms at 22050 is 66.15, so 66
  // samples, one of them the lead-in. The duration keeps the nominal length, so 1 ms at a rate of
  // 100 still reports 1 ms although 0.1 samples gives nothing to play.
  const Case cases[] = {
      {true, 1000, 44100, {{kSilence, 1}, {kLow, 44099}}, std::chrono::seconds(1)},
      {false, 1000, 44100, {{kSilence, 44100}}, std::chrono::seconds(1)},
      {false, 1, 44100, {{kSilence, 44}}, std::chrono::milliseconds(1)},  // 44.1 rounds down
      {true, 1, 44100, {{kSilence, 1}, {kLow, 43}}, std::chrono::milliseconds(1)},
      {true, 3, 22050, {{kSilence, 1}, {kLow, 65}}, std::chrono::milliseconds(3)},  // 66.15
      {true, 0, 44100, {}, Duration::zero()},
      {false, 0, 44100, {}, Duration::zero()},
      // Too short for one sample at this rate: nothing, not even the lead-in.
      {true, 1, 100, {}, std::chrono::milliseconds(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.low ? "low " : "silent ") << c.length_ms << " ms at " << c.rate);
    const std::unique_ptr<PauseWaveform> pause =
        c.low ? PauseWaveform::low(config_at(c.rate), c.length_ms)
              : PauseWaveform::silent(config_at(c.rate), c.length_ms);
    EXPECT_EQ(pause->duration(), c.duration);
    EXPECT_EQ(runs(drain(*pause)), c.runs);
    EXPECT_EQ(pause->next(), std::nullopt);
  }
}

TEST(PauseWaveform, NotScaledByTheSpeed) {
  // 10 ms at 44100 is 441 samples, the same as without the speed setting of 100.
  const std::unique_ptr<PauseWaveform> pause = PauseWaveform::silent(config_at(44100, 100), 10);
  EXPECT_EQ(drain(*pause).size(), 441u);
}

TEST(PauseWaveform, TextShowsPositionAndTotalSamples) {
  const std::unique_ptr<PauseWaveform> pause = PauseWaveform::low(config_at(), 1000);
  EXPECT_EQ(pause->text(), "PauseWaveform:       0 /  44100 samples");
  EXPECT_FALSE(pause->has_started());
  skip(*pause, 12);
  EXPECT_EQ(pause->text(), "PauseWaveform:      12 /  44100 samples");
  EXPECT_TRUE(pause->has_started());
  EXPECT_EQ(pulse_picture(*pause, 64), "");
  EXPECT_EQ(pause->data_view(), std::nullopt);
}

TEST(PauseWaveform, SeekAtOrPastTheLengthLeavesOneSample) {
  // The positions are the exact length, one nanosecond more, and far beyond it.
  for (const Duration position :
       {Duration(std::chrono::milliseconds(100)),
        Duration(std::chrono::milliseconds(100) + Duration(1)), Duration(std::chrono::hours(5))}) {
    SCOPED_TRACE(::testing::Message() << position.count() << " ns");
    for (const bool low : {true, false}) {
      const std::unique_ptr<PauseWaveform> pause =
          low ? PauseWaveform::low(config_at(), 100) : PauseWaveform::silent(config_at(), 100);
      ASSERT_TRUE(pause->seek_to(position));
      // 100 ms is 4410 samples, and the seek stops at 4409 instead of the end. The sample left for
      // a low pause is kLow, as the lead-in belongs to the very first sample.
      EXPECT_EQ(pause->text(), "PauseWaveform:    4409 /   4410 samples");
      EXPECT_EQ(drain(*pause), std::vector<float>{low ? kLow : kSilence});
    }
  }
  // A pause of no samples has no last one to leave, so the seek succeeds and playing ends at once.
  const std::unique_ptr<PauseWaveform> empty = PauseWaveform::low(config_at(), 0);
  ASSERT_TRUE(empty->seek_to(std::chrono::seconds(1)));
  EXPECT_EQ(empty->next(), std::nullopt);
}

TEST(PauseWaveform, SeekInsideLandsOnTheSample) {
  const std::unique_ptr<PauseWaveform> pause = PauseWaveform::low(config_at(), 100);
  // One nanosecond short of the length is not held back to the last sample: it rounds to 4410 and
  // leaves nothing, unlike a seek to the full length.
  ASSERT_TRUE(pause->seek_to(Duration(std::chrono::milliseconds(100) - Duration(1))));
  EXPECT_EQ(pause->next(), std::nullopt);  // rounds to the total
  // Having reached the end does not block a later seek back; 50 ms is sample 2205, with 2205 still
  // to play.
  ASSERT_TRUE(pause->seek_to(std::chrono::milliseconds(50)));
  EXPECT_EQ(pause->text(), "PauseWaveform:    2205 /   4410 samples");
  EXPECT_EQ(runs(drain(*pause)), (std::vector<SampleRun>{{kLow, 2205}}));
}

TEST(PauseWaveform, LeadInIsNotRestoredBySeekingBack) {
  // Played past the first millisecond: the lead-in is gone for good.
  const std::unique_ptr<PauseWaveform> played = PauseWaveform::low(config_at(), 100);
  // The first millisecond is 44 whole samples at this rate, so 45 samples go just past it.
  skip(*played, 45);
  ASSERT_TRUE(played->seek_to(Duration::zero()));
  EXPECT_EQ(played->next(), kLow);

  // Sought past it without playing there: the lead-in is still set.
  const std::unique_ptr<PauseWaveform> sought = PauseWaveform::low(config_at(), 100);
  ASSERT_TRUE(sought->seek_to(std::chrono::milliseconds(50)));
  ASSERT_TRUE(sought->seek_to(Duration::zero()));
  EXPECT_EQ(sought->next(), kSilence);

  // A one-millisecond pause played out loses it on the call that finds the end.
  const std::unique_ptr<PauseWaveform> short_pause = PauseWaveform::low(config_at(), 1);
  // The pause is 44 samples long, so playing its samples alone does not pass the first
  // millisecond; drain also makes the call that returns nothing.
  drain(*short_pause);
  ASSERT_TRUE(short_pause->seek_to(Duration::zero()));
  EXPECT_EQ(short_pause->next(), kLow);
}

TEST(PauseWaveform, HoldLowIsAnyNonZeroValue) {
  // The arguments are 1 ms, a hold-low value of 7, and no lead-in. All 44 samples are therefore
  // low, where PauseWaveform::low would give one silent sample and 43 low ones.
  PauseWaveform pause(config_at(), 1, 7, false);
  EXPECT_EQ(runs(drain(pause)), (std::vector<SampleRun>{{kLow, 44}}));
}

}  // namespace
}  // namespace zarvel
