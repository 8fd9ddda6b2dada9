/*
 * Here each payload bit is itself one pulse whose level is the bit's value, and the tests check
 * the samples, durations, seeks and pictures that follow. A bit length of 79 gives one sample at
 * the default configuration and 158 gives two, so run lengths can be read straight off the bits.
 * Empty payloads and bits of no samples are covered alongside the ordinary cases.
 */
#include "waveform/direct_waveform.h"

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

TEST(DirectWaveform, EachBitIsOneSamplePeriodAtItsLevel) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint8_t used_bits;
    std::uint16_t sample_length;
    std::vector<SampleRun> runs;
    std::string text;
  };
  // Equal neighbouring bits merge into one run: 0x5A is 01011010, so its fourth and fifth bits
  // give {kHigh, 2}. With 0 used bits the final 0xF0 is left out, and a count of 12 plays the full
  // 8 bits.
  const Case cases[] = {
      {{0xF0}, 8, 79, {{kHigh, 4}, {kLow, 4}}, "DirectWaveform:      0 /      8 pulses"},
      {{0xF0}, 3, 79, {{kHigh, 3}}, "DirectWaveform:      0 /      3 pulses"},
      {{0x5A, 0xF0},
       0,
       79,
       {{kLow, 1}, {kHigh, 1}, {kLow, 1}, {kHigh, 2}, {kLow, 1}, {kHigh, 1}, {kLow, 1}},
       "DirectWaveform:      0 /      8 pulses"},
      {{0x80}, 12, 158, {{kHigh, 2}, {kLow, 14}}, "DirectWaveform:      0 /      8 pulses"},
      {{0xFF}, 0, 79, {}, "DirectWaveform:      0 /      0 pulses"},
      {{}, 8, 79, {}, "DirectWaveform:      0 /      0 pulses"},
      {{0xF0}, 8, 0, {}, "DirectWaveform:      0 /      8 pulses"},  // 0 samples per bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes.size() << " bytes, used_bits " << int{c.used_bits}
                                      << ", " << c.sample_length);
    DirectWaveform direct(config_at(), c.sample_length, DataPayload(c.bytes, c.used_bits));
    EXPECT_EQ(direct.text(), c.text);
    EXPECT_EQ(runs(drain(direct)), c.runs);
    EXPECT_EQ(direct.next(), std::nullopt);
  }
}

TEST(DirectWaveform, DurationIsOneBitTimesTheBits) {
  // Five used bits of the second byte make 8 + 5 = 13 bits.
  EXPECT_EQ(DirectWaveform(config_at(), 79, DataPayload({0xF0, 0x0F}, 5)).duration(),
            pulse_duration(*config_at(), 79) * 13);
  EXPECT_EQ(DirectWaveform(config_at(), 79, DataPayload({}, 8)).duration(), Duration::zero());
  EXPECT_EQ(DirectWaveform(config_at(), 0, DataPayload({0xF0}, 8)).duration(), Duration::zero());
}

TEST(DirectWaveform, SeekDividesByTheBitLength) {
  DirectWaveform direct(config_at(), 158, DataPayload({0x5A}, 8));  // 2 samples per bit
  // 7 / 2 puts the seek in bit 3 with one of its samples already gone. The last sample of bit 3
  // and the two of bit 4 are both high, hence the first run of 3.
  ASSERT_TRUE(direct.seek_to(testing::time_of_sample(7, 44100)));
  EXPECT_EQ(direct.text(), "DirectWaveform:      3 /      8 pulses");
  EXPECT_EQ(runs(drain(direct)),
            (std::vector<SampleRun>{{kHigh, 3}, {kLow, 2}, {kHigh, 2}, {kLow, 2}}));
  // Sample 16 is the end of 8 bits of 2 samples.
  ASSERT_TRUE(direct.seek_to(testing::time_of_sample(16, 44100)));
  EXPECT_EQ(direct.next(), std::nullopt);

  // A bit of 0 samples cannot serve as a divisor, yet the seek must succeed and leave nothing to
  // play.
  DirectWaveform silent(config_at(), 0, DataPayload({0xF0}, 8));
  ASSERT_TRUE(silent.seek_to(Duration::zero()));
  EXPECT_EQ(silent.next(), std::nullopt);

  DirectWaveform empty(config_at(), 79, DataPayload({}, 8));
  ASSERT_TRUE(empty.seek_to(std::chrono::seconds(1)));
  EXPECT_FALSE(empty.has_started());
}

TEST(DirectWaveform, PictureHasOneCellPerBit) {
  DirectWaveform direct(config_at(), 79, DataPayload({0xF0, 0xA0}, 4));
  EXPECT_EQ(pulse_picture(direct, 64), cells("HHHHLLLLHLHL"));
  EXPECT_EQ(pulse_picture(direct, 3), cells("HHH"));
  // The fifth sample belongs to bit 4, and the picture begins with that bit.
  skip(direct, 5);  // into bit 4
  EXPECT_EQ(pulse_picture(direct, 64), cells("LLLLHLHL"));
  EXPECT_EQ(direct.data_view(), std::nullopt);
}

}  // namespace
}  // namespace zarvel
