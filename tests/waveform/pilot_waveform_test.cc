/*
 * Checks a tone of equal pulses at alternating levels, both by its samples and by how it describes
 * itself. At 44100 Hz a pulse of 2168 T-states comes to 27.3 samples and plays 27, which is where
 * the 27s below come from. The tests play some or all of a tone, or seek in it, and then compare
 * runs, text, picture or duration, so the expected values depend on how far it has played.
 */
#include "waveform/pilot_waveform.h"

#include <limits>

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "waveform/timing.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::cells;
using testing::config_at;
using testing::drain;
using testing::runs;
using testing::SampleRun;
using testing::skip;

TEST(PilotWaveform, AlternatesEqualPulsesFromTheStartLevel) {
  PilotWaveform high(config_at(), 2168, 3, true);
  EXPECT_EQ(runs(drain(high)), (std::vector<SampleRun>{{kHigh, 27}, {kLow, 27}, {kHigh, 27}}));
  // The end is lasting: asking again after nullopt must not restart the tone.
  EXPECT_EQ(high.next(), std::nullopt);
  EXPECT_EQ(high.next(), std::nullopt);

  PilotWaveform low(config_at(), 2168, 2, false);
  EXPECT_EQ(runs(drain(low)), (std::vector<SampleRun>{{kLow, 27}, {kHigh, 27}}));
}

TEST(PilotWaveform, StandardHeaderPilotLength) {
  PilotWaveform pilot(config_at(), 2168, 8063, true);
  EXPECT_EQ(pilot.text(), "PilotWaveform:       1 /   8063 pulses");
  EXPECT_FALSE(pilot.has_started());
  // One pulse is 27 / 44100 s, rounded to 612245 ns, and the tone is that times its count. LL
  // makes the product 64-bit, as it is about 4.9 billion.
  EXPECT_EQ(pilot.duration(), Duration(612245LL * 8063));
  EXPECT_EQ(drain(pilot).size(), 8063u * 27);
  // Running out moves the one-based count past the last pulse.
  EXPECT_EQ(pilot.text(), "PilotWaveform:    8064 /   8063 pulses");
  EXPECT_TRUE(pilot.has_started());
}

TEST(PilotWaveform, EmptyAndZeroSampleTones) {
  PilotWaveform none(config_at(), 2168, 0, true);
  EXPECT_EQ(none.next(), std::nullopt);
  EXPECT_EQ(none.duration(), std::nullopt);
  EXPECT_EQ(pulse_picture(none, 64), "");

  // Pulses too short for a sample still exist: the tone has a (zero) duration.
  PilotWaveform fast(config_at(44100, -100), 2168, 5, true);
  // At -100 percent each pulse has 0 samples, so next must step over all five and end.
  EXPECT_EQ(fast.next(), std::nullopt);
  EXPECT_EQ(fast.duration(), Duration::zero());
}

TEST(PilotWaveform, DurationSaturatesInsteadOfWrapping) {
  // 402101 one-second samples per pulse, 65535 times: more nanoseconds than 64 bits hold.
  PilotWaveform huge(config_at(1, std::numeric_limits<std::int32_t>::max()), 65535, 65535, true);
  // 65535 T-states last 0.0187 s, and the percentage stretches them about 21.5 million times.
  EXPECT_EQ(pulse_samples(*huge.config(), 65535), 402101u);
  EXPECT_EQ(huge.duration(), kMaxDuration);
}

TEST(PilotWaveform, TextCountsPulsesFromOne) {
  PilotWaveform pilot(config_at(), 2168, 3, true);
  skip(pilot, 27);
  EXPECT_EQ(pilot.text(), "PilotWaveform:       1 /      3 pulses");  // last sample of pulse 1
  // Sample 28 belongs to pulse 2. The count moves when that sample is taken, not when pulse 1 is
  // used up.
  pilot.next();
  EXPECT_EQ(pilot.text(), "PilotWaveform:       2 /      3 pulses");
}

TEST(PilotWaveform, PictureHasTwoCellsPerPulseTestedBeforeEachPair) {
  struct Case {
    std::uint16_t count;
    std::size_t skipped;
    std::size_t max_width;
    std::string pattern;
  };
  const Case cases[] = {
      {5, 0, 5, "HHLLHH"},                                         // may end one past the width
      {5, 0, 4, "HHLL"},       {5, 0, 0, ""}, {2, 0, 64, "HHLL"},  // pulses run out first
      {5, 30, 5, "LLHHLL"},   // from the current pulse, at its level
      {5, 27 * 5, 64, "HH"},  // the last pulse is current until a sample is asked past it
      {5, 27 * 5 + 1, 64, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " pulses, " << c.skipped << " skipped, width " << c.max_width);
    PilotWaveform pilot(config_at(), 2168, c.count, true);
    skip(pilot, c.skipped);
    EXPECT_EQ(pulse_picture(pilot, c.max_width), cells(c.pattern));
  }
}

TEST(PilotWaveform, SeekLandsInsideTheRightPulse) {
  PilotWaveform pilot(config_at(), 2168, 4, true);
  // Sample 59 is 5 into the third pulse, which leaves 22 of its 27.
  ASSERT_TRUE(pilot.seek_to(testing::time_of_sample(27 * 2 + 5, 44100)));
  EXPECT_EQ(pilot.text(), "PilotWaveform:       3 /      4 pulses");
  EXPECT_EQ(runs(drain(pilot)), (std::vector<SampleRun>{{kHigh, 22}, {kLow, 27}}));

  ASSERT_TRUE(pilot.seek_to(Duration::zero()));
  EXPECT_FALSE(pilot.has_started());
  EXPECT_EQ(drain(pilot).size(), 4u * 27);

  // Ten seconds are 441000 samples against the tone's 108: the seek still succeeds and lands at
  // the end.
  ASSERT_TRUE(pilot.seek_to(std::chrono::seconds(10)));
  EXPECT_EQ(pilot.next(), std::nullopt);
  EXPECT_EQ(pilot.text(), "PilotWaveform:       5 /      4 pulses");
}

TEST(PilotWaveform, CloneTakenMidPulseContinuesThere) {
  PilotWaveform pilot(config_at(), 2168, 3, true);
  skip(pilot, 40);
  const WaveformPtr copy = pilot.clone();
  EXPECT_EQ(copy->text(), pilot.text());
  // The original is drained first, so a position shared with the copy would leave the copy empty.
  const std::vector<float> rest = drain(pilot);
  EXPECT_EQ(drain(*copy), rest);
  EXPECT_EQ(runs(rest), (std::vector<SampleRun>{{kLow, 14}, {kHigh, 27}}));
}

}  // namespace
}  // namespace zarvel
