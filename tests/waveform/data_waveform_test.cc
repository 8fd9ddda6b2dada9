/*
 * Data bytes are turned into pulses, two per bit, and the tests compare samples, text, picture,
 * byte position and seeking with values worked out by hand. At the default test configuration a 0
 * bit's pulse lasts 11 samples and a 1 bit's 22, so sample offsets convert directly to pulse
 * numbers. Position is shared by the views: skipping or seeking moves what text, picture and data
 * view report. The seek test uses a straight run from the start as its reference.
 */
#include "waveform/data_waveform.h"

#include <random>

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

// 855 is the length of a 0 bit's pulse and 1710 that of a 1 bit's; `start_level` is the level of
// the first pulse itself.
DataWaveform standard_data(std::vector<std::uint8_t> bytes, std::uint8_t used_bits = 8,
                           bool start_level = true) {
  return DataWaveform(config_at(), 855, 1710, DataPayload(std::move(bytes), used_bits),
                      start_level);
}

// Pulse sample counts, one per pulse, with levels alternating from `start`.
std::vector<SampleRun> alternating(const std::vector<std::size_t>& lengths, bool start) {
  // The level flips after each entry, including across bit boundaries, as neighbouring bits share
  // no level.
  std::vector<SampleRun> result;
  bool level = start;
  for (const std::size_t length : lengths) {
    result.push_back({level_sample(level), length});
    level = !level;
  }
  return result;
}

TEST(DataWaveform, PlaysTwoPulsesPerBitMostSignificantFirst) {
  // 0xA5: bits 1, 0, 1, 0, 0, 1, 0, 1.
  const std::vector<std::size_t> a5 = {22, 22, 11, 11, 22, 22, 11, 11,
                                       11, 11, 22, 22, 11, 11, 22, 22};
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "from high" : "from low");
    DataWaveform data = standard_data({0xA5}, 8, start);
    EXPECT_EQ(runs(drain(data)), alternating(a5, start));
    EXPECT_EQ(data.next(), std::nullopt);
  }
}

TEST(DataWaveform, UsedBitsOfTheLastByte) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint8_t used_bits;
    std::vector<std::size_t> pulses;
    std::string text;
  };
  // The pair in brackets counts 0 bits and then 1 bits among those played. For {0x00, 0xFF} with 1
  // used bit that is 8 + 1 = 9 bits, hence 18 pulses.
  const Case cases[] = {
      {{0xFF}, 2, {22, 22, 22, 22}, "DataWaveform:        0 /      4 pulses (0+1: 0+2)"},
      {{0x00, 0xFF},
       1,
       {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 22, 22},
       "DataWaveform:        0 /     18 pulses (0+1: 8+1)"},
      // 0 plays none of the last byte; above 8 plays all of it.
      {{0x80, 0xFF},
       0,
       {22, 22, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11},
       "DataWaveform:        0 /     16 pulses (0+1: 7+1)"},
      {{0xFF}, 0, {}, "DataWaveform:        0 /      0 pulses (0+1: 0+0)"},
      {{0x7F},
       200,
       {11, 11, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
       "DataWaveform:        0 /     16 pulses (0+1: 1+7)"},
      {{}, 8, {}, "DataWaveform:        0 /      0 pulses (0+1: 0+0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.bytes.size() << " bytes, used_bits " << int{c.used_bits});
    DataWaveform data = standard_data(c.bytes, c.used_bits);
    EXPECT_EQ(data.text(), c.text);
    EXPECT_EQ(runs(drain(data)), alternating(c.pulses, true));
  }
}

// An empty payload still has a data view, at byte 0, and a seek into it succeeds without marking
// the waveform as started.
TEST(DataWaveform, NoBytesPlayNothingAndSeekDoesNothing) {
  DataWaveform data = standard_data({});
  EXPECT_EQ(data.duration(), Duration::zero());
  ASSERT_TRUE(data.seek_to(std::chrono::seconds(1)));
  EXPECT_FALSE(data.has_started());
  EXPECT_EQ(data.next(), std::nullopt);
  EXPECT_EQ(pulse_picture(data, 64), "");
  const std::optional<DataView> view = data.data_view();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->byte_index, 0u);
}

TEST(DataWaveform, DurationCountsEachPulseLength) {
  const DataWaveform data = standard_data({0xA5, 0x01});
  // 5 ones and 11 zeros, two pulses each.
  EXPECT_EQ(data.duration(),
            pulse_duration(*config_at(), 1710) * 10 + pulse_duration(*config_at(), 855) * 22);
  // With -100 as the second configuration value the total must come out as zero, even though the
  // payload has bits.
  EXPECT_EQ(
      DataWaveform(config_at(44100, -100), 855, 1710, DataPayload({0xA5}, 8), true).duration(),
      Duration::zero());
}

TEST(DataWaveform, DataViewFollowsTheCurrentPulse) {
  DataWaveform data = standard_data({0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(data.data_view()->byte_index, 0u);
  // The extra sample is the first one of pulse 37. Two pulses per bit make that bit 18, which is
  // byte 2, bit 2.
  skip(data, 37 * 11 + 1);  // into pulse 37
  EXPECT_EQ(data.text(), "DataWaveform:       37 /     64 pulses (0+1: 32+0)");
  const std::optional<DataView> view = data.data_view();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->byte_index, 2u);
  EXPECT_EQ(view->bit_index, 2u);
  // Two separate views point at the same bytes, so asking for a view does not copy the payload.
  EXPECT_EQ(view->payload.bytes().data(), data.data_view()->payload.bytes().data());
  EXPECT_EQ(view->payload.length(), 4u);
}

TEST(DataWaveform, PictureDrawsOneBitsTwiceAsWide) {
  struct Case {
    std::size_t skipped;
    std::size_t max_width;
    std::string pattern;
  };
  // Skipping 45 samples passes the two 22-sample pulses of the first bit and takes one sample of
  // pulse 2. Skipping 67 passes 22 + 22 + 11 + 11 = 66 and enters pulse 4, the start of the next 1
  // bit. The pulse being played is part of the picture.
  const Case cases[] = {
      {0, 64, "HHLLHLHHLLHLHLHHLLHLHHLL"},  // 0xA5
      {0, 3, "HHL"},  // the second cell of a 1-bit pulse only while there is room
      {0, 4, "HHLL"},
      {0, 0, ""},
      {45, 5, "HLHHL"},  // from pulse 2 (a 0 bit), at its level
      {67, 64, "HHLLHLHLHHLLHLHHLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.skipped << " skipped, width " << c.max_width);
    DataWaveform data = standard_data({0xA5});
    skip(data, c.skipped);
    EXPECT_EQ(pulse_picture(data, c.max_width), cells(c.pattern));
  }
}

TEST(DataWaveform, SeekFindsThePulseInALargeUnevenPayload) {
  // Zeros then ones: a seek guessed from the share of the time lands far off and must be
  // corrected to the same place a walk from the start finds.
  std::vector<std::uint8_t> bytes(1000, 0x00);
  bytes.insert(bytes.end(), 1000, 0xFF);
  bytes.push_back(0xB0);
  // Three used bits of 0xB0 add 1, 0, 1, so the payload has 16003 bits, or 32006 pulses. Half of
  // the 528110 samples falls in pulse 20002, while half of the pulses is 16003: that gap is what
  // the seek has to correct.
  const DataPayload payload(bytes, 3);
  DataWaveform fresh(config_at(), 855, 1710, payload, false);
  const std::vector<float> all = drain(*fresh.clone());
  // The fixed seed gives the same targets on each run.
  std::mt19937 rng(7);
  // The fixed targets sit at the start, on both sides of the change from zeros to ones at sample
  // 176000, on the last sample, and at the end, where nothing may be left.
  std::vector<std::uint64_t> targets = {
      0, 1, 1000 * 16 * 11 - 1, 1000 * 16 * 11, all.size() - 1, all.size()};
  for (int i = 0; i < 40; ++i) targets.push_back(rng() % all.size());
  for (const std::uint64_t target : targets) {
    SCOPED_TRACE(::testing::Message() << "sample " << target);
    // Each target starts from an unmoved clone, so one seek cannot help or disturb the next.
    const WaveformPtr data = fresh.clone();
    ASSERT_TRUE(data->seek_to(testing::time_of_sample(target, 44100)));
    // The first samples one by one, the rest in bulk (fill gives what next gives).
    std::vector<float> rest = drain(*data, 3000);
    std::vector<float> chunk(1 << 16);
    // A return of 0 from fill marks the end and stops the loop.
    while (const std::size_t n = data->fill(chunk))
      rest.insert(rest.end(), chunk.begin(), chunk.begin() + n);
    // The lengths must agree before std::equal runs, as it would read beyond `all` if `rest` were
    // longer.
    ASSERT_EQ(rest.size(), all.size() - target);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), all.begin() + target));
  }
}

}  // namespace
}  // namespace zarvel
