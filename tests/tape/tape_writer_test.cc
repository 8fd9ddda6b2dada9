/*
 * Checks the tape images made from a list of blocks by reading them back with the program's own
 * reader. sample_blocks supplies one block of each kind, tape_image turns the list into TZX, TAP
 * or PZX bytes or an error, and read_back writes those bytes to a temporary directory and reads
 * the file. The comparison is on the text of each block, so the expected strings carry the
 * timings, bit counts and levels that must survive. The CSW test feeds CswEncoder directly and
 * wraps its result with csw_file_image.
 */
#include "tape/tape_writer.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;

// Writes `bytes` to a file named with `suffix` and reads it back as the commands would.
testing::ReadTape read_back(const std::vector<std::uint8_t>& bytes, const std::string& suffix,
                            const testing::ScopedTempDir& dir) {
  const auto path = dir.path() / ("tape" + suffix);
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before read_tape opens it; a named stream could leave bytes in its buffer.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return testing::read_tape(path);
}

std::vector<std::string> texts(const TzxData& tape) {
  std::vector<std::string> out;
  for (const BlockPtr& block : tape.blocks) out.push_back(block->text());
  return out;
}

// The order matters to the tests: the TAP test takes the first block alone as the standard one and
// skips two to reach the recording. The turbo block uses 5 bits of its last byte, so it holds 8 +
// 5 = 13 bits.
std::vector<BlockImage> sample_blocks() {
  DataBlockImage standard;
  standard.data = testing::spectrum_block(0xFF, Bytes{1, 2, 3});
  standard.pause_ms = 1000;
  DataBlockImage turbo{.standard = false,
                       .pilot = 1500,
                       .sync1 = 400,
                       .sync2 = 450,
                       .zero = 500,
                       .one = 1000,
                       .pilot_pulses = 1001,
                       .used_bits = 5,
                       .pause_ms = 20,
                       .first_level_high = false,
                       .data = Bytes{0xAA, 0xF8}};
  // At 3.5 MHz and 44100 Hz the 40000 T-state pulse is 504 samples, too many for CSW's one-byte
  // form, so the long form is exercised too.
  PulsesImage raw{.pulses = {700, 700, 1400, 40000, 700},
                  .first_level_high = true,
                  .pause_ms = 300,
                  .sample_rate = 44100};
  return {standard, turbo, raw};
}

TEST(TapeWriter, TzxHoldsEveryKindAndReadsBack) {
  const testing::ScopedTempDir dir;
  const auto image = tape_image(TapeFormat::Tzx, sample_blocks());
  ASSERT_TRUE(image) << image.error();
  const testing::ReadTape read = read_back(*image, ".tzx", dir);
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(texts(read.tape), (std::vector<std::string>{
                                  "StandardSpeedDataBlock: 5 bytes, pause 1000ms",
                                  "TurboSpeedDataBlock:     2 bytes, pause    20ms (pilot: "
                                  "1500*1001; sync 400+450; 0/1: 500/1000; used_bits: 5)",
                                  "CSWRecording: 5 pulses at 44100 Hz, Z-RLE, pause 300ms",
                              }));
}

TEST(TapeWriter, TapHoldsOnlyStandardBlocks) {
  const testing::ScopedTempDir dir;
  const std::vector<BlockImage> blocks = sample_blocks();
  const auto image = tape_image(TapeFormat::Tap, std::span(blocks).first(1));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(texts(read_back(*image, ".tap", dir).tape),
            (std::vector<std::string>{"StandardSpeedDataBlock: 5 bytes, pause 1000ms"}));
  // One unfit block refuses the whole list, though block 1 would fit.
  const auto turbo = tape_image(TapeFormat::Tap, blocks);
  ASSERT_FALSE(turbo);
  EXPECT_EQ(turbo.error(), "block 2 is a turbo block: a TAP file holds only standard speed blocks");
  // Block numbers in errors count from 1 within the list passed in, so the third sample block is
  // block 1 here.
  const auto raw = tape_image(TapeFormat::Tap, std::span(blocks).subspan(2));
  ASSERT_FALSE(raw);
  EXPECT_EQ(raw.error(),
            "block 1 is a stretch kept as a recording: a TAP file holds only standard speed "
            "blocks");
}

// A PZX pulse block starts low, so a high start needs a pulse of zero length first: the
// recording's 5 pulses become 6, still 43500 T-states. The turbo block starts low and needs none:
// 1001 pilot pulses and 2 syncs make 1003, lasting 1001 * 1500 + 400 + 450 = 1502350. That odd
// count leaves its data starting high. Pauses are 3500 T-states per millisecond.
TEST(TapeWriter, PzxKeepsPulsesLevelsAndPauses) {
  const testing::ScopedTempDir dir;
  const auto image = tape_image(TapeFormat::Pzx, sample_blocks());
  ASSERT_TRUE(image) << image.error();
  const testing::ReadTape read = read_back(*image, ".pzx", dir);
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(texts(read.tape), (std::vector<std::string>{
                                  "PZXPulses: 3226 pulses in 4 runs (6988866 T-states)",
                                  "PZXData:     5 bytes, 40 bits from low (0: 855,855; 1: "
                                  "1710,1710; tail 0)",
                                  "PZXPause: 3500000 T-states (1000.0ms) low",
                                  "PZXPulses: 1003 pulses in 3 runs (1502350 T-states)",
                                  "PZXData:     2 bytes, 13 bits from high (0: 500,500; 1: "
                                  "1000,1000; tail 0)",
                                  "PZXPause: 70000 T-states (20.0ms) high",
                                  "PZXPulses: 6 pulses in 5 runs (43500 T-states)",
                                  "PZXPause: 1050000 T-states (300.0ms) low",
                              }));
}

TEST(TapeWriter, CswFileOfEncodedPulsesReadsBack) {
  const testing::ScopedTempDir dir;
  CswEncoder encoder;
  // A length above 255 is written as a zero byte and four length bytes. Zero therefore can't stand
  // as a plain length, and adding a pulse of 0 must leave the count at 10000.
  for (int i = 0; i < 10000; ++i) encoder.add(i % 3 == 0 ? 300 : 12);  // long ones take 5 bytes
  encoder.add(0);                                                      // no pulse
  const std::uint32_t count = encoder.pulses();
  EXPECT_EQ(count, 10000u);
  const auto zrle = encoder.finish();
  ASSERT_TRUE(zrle) << zrle.error();
  const testing::ReadTape read = read_back(csw_file_image(44100, true, count, *zrle), ".csw", dir);
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(texts(read.tape),
            (std::vector<std::string>{"CSWRecording: 10000 pulses at 44100 Hz, Z-RLE, pause 0ms"}));
}

}  // namespace
}  // namespace zarvel
