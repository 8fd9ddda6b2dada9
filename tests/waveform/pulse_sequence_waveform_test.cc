/*
 * Checks a list of pulses of differing lengths whose level flips at each entry. Each length is
 * rounded to whole samples by itself, and an entry of no samples still takes its turn in both the
 * level and the count. The cases therefore put empty pulses at the start, in the middle and at a
 * seek target.
 */
#include "waveform/pulse_sequence_waveform.h"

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
using testing::skip;

TEST(PulseSequenceWaveform, EveryPulseAtItsAlternatingLevel) {
  struct Case {
    std::vector<std::uint16_t> lengths;
    bool start_level;
    std::vector<SampleRun> runs;
  };
  const Case cases[] = {
      {{2168, 667, 735}, true, {{kHigh, 27}, {kLow, 8}, {kHigh, 9}}},
      {{2168, 667}, false, {{kLow, 27}, {kHigh, 8}}},
      // The empty middle pulse still counts: the third plays at the start level again.
      {{2168, 0, 2168}, true, {{kHigh, 54}}},
      {{0, 855}, true, {{kLow, 11}}},
      {{}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lengths.size() << " pulses");
    PulseSequenceWaveform sequence(config_at(), c.lengths, c.start_level);
    // Neighbouring samples of one level form one run, so the high pulses around an empty one show
    // as 27 + 27 = 54.
    EXPECT_EQ(runs(drain(sequence)), c.runs);
    EXPECT_EQ(sequence.next(), std::nullopt);
  }
}

TEST(PulseSequenceWaveform, DurationIsTheSumOfItsPulses) {
  // An empty sequence lasts zero, whereas a pilot tone of no pulses has no duration.
  EXPECT_EQ(PulseSequenceWaveform(config_at(), {}, true).duration(), Duration::zero());
  EXPECT_EQ(PulseSequenceWaveform(config_at(), {2168, 0, 855}, true).duration(),
            pulse_duration(*config_at(), 2168) + pulse_duration(*config_at(), 855));
}

TEST(PulseSequenceWaveform, TextCountsPulsesFromZero) {
  PulseSequenceWaveform sequence(config_at(), {2168, 0, 2168}, true);
  EXPECT_EQ(sequence.text(), "PulseSequenceWaveform:     0 /     3 pulses");
  // 27 samples of the first pulse and one of the third, which has index 2.
  skip(sequence, 28);
  EXPECT_EQ(sequence.text(), "PulseSequenceWaveform:     2 /     3 pulses");
  drain(sequence);
  EXPECT_EQ(sequence.text(), "PulseSequenceWaveform:     3 /     3 pulses");
  EXPECT_EQ(pulse_picture(sequence, 64), "");
}

TEST(PulseSequenceWaveform, SeekSkipsEmptyPulsesAtTheTarget) {
  PulseSequenceWaveform sequence(config_at(), {2168, 0, 667}, false);
  // Sample 27 is where the first pulse ends and the empty one sits.
  ASSERT_TRUE(sequence.seek_to(testing::time_of_sample(27, 44100)));
  EXPECT_EQ(sequence.text(), "PulseSequenceWaveform:     2 /     3 pulses");
  EXPECT_EQ(runs(drain(sequence)), (std::vector<SampleRun>{{kLow, 8}}));
}

}  // namespace
}  // namespace zarvel
