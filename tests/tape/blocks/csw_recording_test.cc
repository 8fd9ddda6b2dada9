// The CSW recording block: layout, display text, damaged blocks, and its sound.
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::csw_rle;
using testing::read_one_block;
using testing::SampleRun;
using testing::TapeBuilder;
using testing::zlib_stream;

using Lengths = std::vector<std::uint32_t>;

TEST(CSWRecording, ReadLayoutTextAndPulseCountNote) {
  // Pulses of 1 to 255 samples take one byte. A zero byte announces a 4-byte length, so 300 needs
  // that long form, and so does the pulse of 0, which could not be told from the marker otherwise.
  const Bytes rle = csw_rle(Lengths{10, 20, 300, 0, 255});
  struct Case {
    const char* name;
    Bytes bytes;
    std::string text;
    std::vector<std::string> details;
  };
  // The text gives the number of pulses found in the data, not the one the block states. The row
  // that states 256 still shows 5, and the difference goes into a detail line; where both agree
  // there is none.
  const Case cases[] = {
      {"RLE with long and empty pulses",
       TapeBuilder().csw(1000, 44100, 1, 5, rle).bytes(),
       "CSWRecording: 5 pulses at 44100 Hz, RLE, pause 1000ms",
       {}},
      {"Z-RLE at the T-state rate",
       TapeBuilder().csw(0, 3500000, 2, 5, zlib_stream(rle)).bytes(),
       "CSWRecording: 5 pulses at 3500000 Hz, Z-RLE, pause 0ms",
       {}},
      {"a count that is not the data's",
       TapeBuilder().csw(1000, 22050, 1, 256, rle).bytes(),
       "CSWRecording: 5 pulses at 22050 Hz, RLE, pause 1000ms",
       {"PulseCount: the block says 256, its data holds 5"}},
      {"no pulses",
       TapeBuilder().csw(1000, 44100, 2, 0, zlib_stream(Bytes{})).bytes(),
       "CSWRecording: 0 pulses at 44100 Hz, Z-RLE, pause 1000ms",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::expect_block_reads_as(c.bytes, c.text, c.details);
  }
}

TEST(CSWRecording, DamagedBlocksNameTheFieldAndRewind) {
  const Bytes rle = csw_rle(Lengths{10, 20, 30});
  // The stream is cut after compression, so its zlib header is still good and inflating starts
  // well. That keeps this case apart from the one whose bytes are no stream at all.
  Bytes cut_stream = zlib_stream(csw_rle(Lengths(5000, 7)));
  cut_stream.resize(cut_stream.size() / 2);
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> frames;
    std::string error;
  };
  // Fields before the named one hold acceptable values, so the failure can come only from that
  // field. The length of 9 is followed by 12 bytes, enough to read on, and is refused for its
  // value. In the last row the ten bytes of 1 give a valid rate and compression 1, so the huge
  // length is first noticed at the pulses.
  const Case cases[] = {
      {"a length short of the fixed fields",
       TapeBuilder().u8(0x18).u32(9).raw(Bytes(12, 1)).bytes(),
       {"While parsing field 'block_length' in CSWRecording"},
       "9 bytes cannot hold the block's 10 fixed ones"},
      {"a rate of 0",
       TapeBuilder().csw(0, 0, 1, 3, rle).bytes(),
       {"While parsing field 'sample_rate' in CSWRecording"},
       "a recording at 0 Hz"},
      {"an unknown compression",
       TapeBuilder().csw(0, 44100, 3, 3, rle).bytes(),
       {"While parsing field 'compression' in CSWRecording"},
       "3 is neither RLE (1) nor Z-RLE (2)"},
      {"a long pulse cut off",
       TapeBuilder().csw(0, 44100, 1, 3, Bytes{5, 0, 1, 2}).bytes(),
       {"While parsing field 'pulses' in CSWRecording"},
       "a long pulse's 4-byte length is cut off"},
      {"RLE bytes that are no zlib stream",
       TapeBuilder().csw(0, 44100, 2, 3, rle).bytes(),
       {"While parsing field 'pulses' in CSWRecording"},
       "the zlib stream does not inflate: incorrect header check"},
      {"a zlib stream cut in half",
       TapeBuilder().csw(0, 44100, 2, 5000, cut_stream).bytes(),
       {"While parsing field 'pulses' in CSWRecording"},
       "the zlib stream ends early"},
      {"a length past the end of the file",
       TapeBuilder().u8(0x18).u32(0xFFFFFFFF).raw(Bytes(10, 1)).bytes(),
       {"While parsing field 'pulses' in CSWRecording"},
       "not enough bytes in reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::expect_damaged_block(c.bytes, c.frames, c.error);
  }
}

// Joins the waveforms of the block, pause included, into one run of samples in playing order. A
// block that does not read fails the test and gives no samples.
std::vector<float> sound(const Bytes& bytes, const ConfigRef& config, bool start_level) {
  const testing::OneBlock read = read_one_block(bytes);
  EXPECT_TRUE(read.block) << read.block.error().text();
  if (!read.block) return {};
  std::vector<float> samples;
  for (const WaveformPtr& waveform : (*read.block)->waveforms(config, start_level)) {
    const std::vector<float> part = testing::drain(*waveform);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  return samples;
}

TEST(CSWRecording, EdgesFallAtTheRoundedRunningTotal) {
  const float h = 1.0f;
  const float l = -1.0f;
  // Pulses of 3 samples at 88200 Hz are 1.5 at 44100: edges at 1.5, 3, 4.5, 6 round to 2, 3,
  // 5, 6, where rounding each pulse would give 2, 4, 6, 8. The 1 ms pause after the low last
  // pulse opens high (44 samples), then stays low.
  const Bytes rle = csw_rle(Lengths{3, 3, 3, 3});
  // The pulses make 6 samples, and the 10 ms pause makes 441: 44 for the edge and 397 after it.
  const std::vector<SampleRun> expected = {{h, 2}, {l, 1}, {h, 2}, {l, 1}, {h, 44}, {l, 397}};
  // Compression changes only how the pulses are stored, so both forms must sound the same.
  for (const std::uint8_t compression : {1, 2}) {
    SCOPED_TRACE(compression);
    const Bytes stored = compression == 1 ? rle : zlib_stream(rle);
    const Bytes bytes = TapeBuilder().csw(10, 88200, compression, 4, stored).bytes();
    EXPECT_EQ(testing::runs(sound(bytes, testing::config_at(), true)), expected);
  }
  // From low, and lengthened by half: the edges at 2.25, 4.5, 6.75, 9 round to 2, 5, 7, 9;
  // after a high last pulse the low pause gives the edge itself.
  const Bytes bytes = TapeBuilder().csw(10, 88200, 1, 4, rle).bytes();
  // The second argument lengthens pulses by 50 percent, so 1.5 samples become 2.25. The pause
  // keeps its 441 samples: one lead-in sample of 0.0f and 440 low ones.
  EXPECT_EQ(testing::runs(sound(bytes, testing::config_at(44100, 50), false)),
            (std::vector<SampleRun>{{l, 2}, {h, 3}, {l, 2}, {h, 2}, {0.0f, 1}, {l, 440}}));
  // A recording at the T-state rate is as long as the same T-states anywhere else: 3500000
  // samples a second.
  const Bytes second = TapeBuilder().csw(0, 3500000, 1, 1, csw_rle(Lengths{3500000})).bytes();
  // A single pulse without a pause, so the size is the pulse's own length: one second at 44100.
  EXPECT_EQ(sound(second, testing::config_at(), true).size(), 44100u);
}

TEST(CSWRecording, LevelAfterTheBlock) {
  const ConfigRef config = make_config();
  // The stated pulse count is 0 in each call, so the level has to follow from the pulses the data
  // holds.
  const auto end_level = [&](std::uint16_t pause, const Lengths& lengths, bool start) {
    const testing::OneBlock read =
        read_one_block(TapeBuilder().csw(pause, 44100, 1, 0, csw_rle(lengths)).bytes());
    EXPECT_TRUE(read.block);
    // A failed read gives false, which alone would satisfy the EXPECT_FALSE calls below; the check
    // above makes the test fail in that case.
    return read.block && (*read.block)->end_level(config, start);
  };
  EXPECT_FALSE(end_level(0, {5, 5, 5}, true)) << "the last of three pulses is high";
  EXPECT_TRUE(end_level(0, {5, 5}, true)) << "the last of two pulses is low";
  EXPECT_FALSE(end_level(0, {}, false)) << "no pulses leave the level";
  // Three pulses from high would leave low, as in the first check, so high here can come only from
  // the pause.
  EXPECT_TRUE(end_level(1, {5, 5, 5}, true)) << "high after a pause";
}

}  // namespace
}  // namespace zarvel
