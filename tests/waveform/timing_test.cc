/*
 * Checks the conversions between T-states, samples and time. A pulse length is scaled by the rate
 * and the percentage and rounded to whole samples; its duration then follows from those samples,
 * not from the T-states. The last test goes the other way, from a time to a sample index. Extreme
 * inputs must clamp at zero or at the largest value instead of wrapping.
 */
#include "waveform/timing.h"

#include <limits>

#include <gtest/gtest.h>

#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::config_at;

TEST(PulseSamples, RoundsOncePerPulse) {
  struct Case {
    std::uint32_t rate;
    std::int32_t percent;
    std::uint16_t t_states;
    std::uint32_t samples;
  };
  const Case cases[] = {
      {44100, 0, 2168, 27},
      {44100, 0, 667, 8},
      {44100, 0, 735, 9},
      {44100, 0, 855, 11},
      {44100, 0, 1710, 22},
      {44100, 0, 0, 0},
      {44100, 100, 2168, 55},  // 54.6336 rounds up
      {44100, -50, 2168, 14},  // 13.6584
      {44100, -100, 2168, 0},
      {44100, -250, 2168, 0},
      {48000, 0, 2168, 30},
      {44100, 0, 79, 1},  // 0.9954
      {0, 0, 2168, 0},
      // The percentage must not overflow when 100 is added to it.
      {44100, std::numeric_limits<std::int32_t>::max(), 1, 270583},
      {std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::int32_t>::max(), 65535,
       std::numeric_limits<std::uint32_t>::max()},
      {44100, std::numeric_limits<std::int32_t>::min(), 65535, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.rate << " Hz, " << c.percent << "% of " << c.t_states << " T-states");
    // The count is T-states / 3500000 * rate * (100 + percent) / 100. For 2168 at 44100 Hz and 100
    // percent that is 27.3168 * 2 = 54.6336, so 55; a percentage below -100 gives 0, not a
    // negative count.
    EXPECT_EQ(pulse_samples(*config_at(c.rate, c.percent), c.t_states), c.samples);
  }
}

TEST(PulseSamples, HalvesRoundAwayFromZero) {
  // 3500 T-states are a millisecond: exactly 0.5 samples at 500 Hz, 1.5 at 1500 Hz.
  EXPECT_EQ(pulse_samples(*config_at(500), 3500), 1u);
  EXPECT_EQ(pulse_samples(*config_at(1500), 3500), 2u);
  // 0.499 samples stay below the half.
  EXPECT_EQ(pulse_samples(*config_at(499), 3500), 0u);
}

TEST(PulseDuration, IsWholeSamplesOverTheRate) {
  // The unrounded 2168 T-states would last about 619429 ns.
  EXPECT_EQ(pulse_duration(*config_at(), 2168), Duration(612245));  // 27 / 44100 s
  EXPECT_EQ(pulse_duration(*config_at(), 79), Duration(22676));     // 1 / 44100 s
  EXPECT_EQ(pulse_duration(*config_at(44100, -100), 2168), Duration::zero());
  // A rate of 0 must not lead to a division by it.
  EXPECT_EQ(pulse_duration(*config_at(0), 2168), Duration::zero());
}

TEST(SampleAt, RoundsTheRateTimesTheSeconds) {
  EXPECT_EQ(sample_at(*config_at(), Duration::zero()), 0u);
  EXPECT_EQ(sample_at(*config_at(), Duration(-5)), 0u);
  EXPECT_EQ(sample_at(*config_at(), std::chrono::seconds(1)), 44100u);
  // The duration of a 27-sample pulse leads back to sample 27, although it was rounded to a
  // nanosecond.
  EXPECT_EQ(sample_at(*config_at(), Duration(612245)), 27u);
  EXPECT_EQ(sample_at(*config_at(1000), Duration(1'500'000)), 2u);  // 1.5 rounds up
  EXPECT_EQ(sample_at(*config_at(1000), Duration(1'499'999)), 1u);
  EXPECT_EQ(sample_at(*config_at(std::numeric_limits<std::uint32_t>::max()), kMaxDuration),
            std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace zarvel
