// What the blocks sound as: their waveform lists at a start level, and the level each leaves
// for the next block.
#include <optional>

#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

// Levels as the blocks take and return them. In the samples a high pulse is 1.0f and a low one
// -1.0f; 0.0f is neither.
constexpr bool kHigh = true;
constexpr bool kLow = false;

// A block that fails to read is reported here and comes back as null, so callers assert on the
// result before they use it.
BlockPtr block_of(const Bytes& bytes) {
  testing::OneBlock read = testing::read_one_block(bytes);
  EXPECT_TRUE(read.block) << read.block.error().text();
  return read.block ? std::move(*read.block) : nullptr;
}

// The text of a waveform does not tell its level, so the first sample is kept beside it. A
// waveform that plays nothing has no first sample, which is not the same as a sample of 0.0f.
struct Shown {
  std::string text;
  std::optional<float> first;  // the first sample, if any
  bool operator==(const Shown&) const = default;
};

// GoogleTest finds this overload by its name and argument type, and prints both lists with it when
// they differ.
void PrintTo(const Shown& shown, std::ostream* out) {
  *out << '"' << shown.text << "\" first ";
  if (shown.first)
    *out << *shown.first;
  else
    *out << "none";
}

std::vector<Shown> shown(const std::vector<WaveformPtr>& waveforms) {
  std::vector<Shown> out;
  for (const WaveformPtr& waveform : waveforms) {
    // next() moves a waveform on, so the sample is taken from a clone and the waveform itself
    // stays at its start.
    out.push_back({waveform->text(), waveform->clone()->next()});
  }
  return out;
}

TEST(BlockSound, WaveformsAtAStartLevel) {
  const Bytes header = {0x00, 1, 2, 3};
  const Bytes data = {0xFF, 1, 2, 3};
  struct Case {
    const char* name;
    Bytes bytes;
    bool start;
    std::vector<Shown> waveforms;
  };
  // Both sync entries have the same text; only the first sample tells which way the sync pulses
  // run. The low pause opens with one sample of 0.0f, which is why its entry does not say -1.0f.
  const Shown sync_low_first{"SyncWaveform", -1.0f};
  const Shown sync_high_first{"SyncWaveform", 1.0f};
  const Shown low_pause_1s{"PauseWaveform:       0 /  44100 samples", 0.0f};
  const Shown empty{"EmptyWaveform", std::nullopt};
  // Levels alternate from pulse to pulse, so the parity of the pilot decides what follows. From
  // high, 3223 pilot pulses end high, the two sync pulses go low and high, and the data starts
  // low; with 3222 pulses it starts high. Data has two pulses a bit, so 4 bytes give 64 pulses.
  // The pair after "0+1" counts the bits of each value: 0x00, 1, 2, 3 hold 28 zeros and 4 ones. A
  // pause of 1000 ms is 44100 samples, and one of 1 ms is 44.
  const Case cases[] = {
      {"standard header block from high",
       TapeBuilder().standard(header, 1000).bytes(),
       kHigh,
       {{"PilotWaveform:       1 /   8063 pulses", 1.0f},
        sync_low_first,
        {"DataWaveform:        0 /     64 pulses (0+1: 28+4)", -1.0f},
        low_pause_1s}},
      {"standard data block from low",
       TapeBuilder().standard(data, 1000).bytes(),
       kLow,
       {{"PilotWaveform:       1 /   3223 pulses", -1.0f},
        sync_high_first,
        {"DataWaveform:        0 /     64 pulses (0+1: 20+12)", 1.0f},
        {"PauseWaveform:       0 /  44100 samples", 1.0f}}},
      {"standard block without bytes: a data block's pilot and no data",
       TapeBuilder().standard(Bytes{}, 0).bytes(),
       kHigh,
       {{"PilotWaveform:       1 /   3223 pulses", 1.0f},
        sync_low_first,
        {"DataWaveform:        0 /      0 pulses (0+1: 0+0)", std::nullopt},
        {"PauseWaveform:       0 /      0 samples", std::nullopt}}},
      {"turbo with an odd pilot from high",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 1000, data).bytes(),
       kHigh,
       {{"PilotWaveform:       1 /   3223 pulses", 1.0f},
        sync_low_first,
        {"DataWaveform:        0 /     64 pulses (0+1: 20+12)", -1.0f},
        {"PauseWaveform:       0 /  44100 samples", -1.0f}}},
      {"turbo with an even pilot from high",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3222, 8, 1, data).bytes(),
       kHigh,
       {{"PilotWaveform:       1 /   3222 pulses", 1.0f},
        sync_high_first,
        {"DataWaveform:        0 /     64 pulses (0+1: 20+12)", 1.0f},
        {"PauseWaveform:       0 /     44 samples", 1.0f}}},
      {"pure tone from low",
       TapeBuilder().pure_tone(2168, 5).bytes(),
       kLow,
       {{"PilotWaveform:       1 /      5 pulses", -1.0f}}},
      {"pulse sequence from high",
       TapeBuilder().pulse_sequence({667, 735}).bytes(),
       kHigh,
       {{"PulseSequenceWaveform:     0 /     2 pulses", 1.0f}}},
      {"pure data from low, used_bits 4",
       TapeBuilder().pure_data(855, 1710, 4, 1000, Bytes{0x0F}).bytes(),
       kLow,
       {{"DataWaveform:        0 /      8 pulses (0+1: 4+0)", -1.0f}, low_pause_1s}},
      {"pure data from high",
       TapeBuilder().pure_data(855, 1710, 8, 1000, Bytes{0x0F}).bytes(),
       kHigh,
       {{"DataWaveform:        0 /     16 pulses (0+1: 4+4)", 1.0f},
        {"PauseWaveform:       0 /  44100 samples", 1.0f}}},
      {"direct recording takes its levels from the bits",
       TapeBuilder().direct(79, 1000, 8, Bytes{0xF0}).bytes(),
       kLow,
       {{"DirectWaveform:      0 /      8 pulses", 1.0f}, low_pause_1s}},
      {"pause command of 0 ms",
       TapeBuilder().pause(0).bytes(),
       kHigh,
       {{"PauseWaveform:       0 /      0 samples", std::nullopt}}},
      {"pause command is silent",
       TapeBuilder().pause(1000).bytes(),
       kLow,
       {{"PauseWaveform:       0 /  44100 samples", 0.0f}}},
      {"set signal level", TapeBuilder().set_signal_level(0).bytes(), kHigh, {empty}},
      {"text description", TapeBuilder().text_description("x").bytes(), kHigh, {empty}},
      {"group end", TapeBuilder().group_end().bytes(), kLow, {empty}},
  };
  const ConfigRef config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockPtr block = block_of(c.bytes);
    ASSERT_TRUE(block);
    // The start level goes in from outside, as a block does not know what played before it. The
    // comparison covers the number and order of the waveforms too.
    EXPECT_EQ(shown(block->waveforms(config, c.start)), c.waveforms);
  }
}

// A loader times each pulse from edge to edge, so the pause after a data block must end the
// last pulse with an edge: one millisecond at the opposite level, then the pause's own level.
TEST(BlockSound, PauseAfterDataEndsTheLastPulse) {
  const Bytes data = {0xFF, 0xA5};
  struct Case {
    const char* name;
    Bytes bytes;
    bool start;
    // Standard and pure data blocks settle at the low level, -1.0f, while turbo blocks settle at
    // 0.0f.
    float pause_level;  // after the edge
  };
  // The rows let the last pulse before the pause end high in some cases and low in others. From
  // high, the standard block has 3223 pilot pulses, 2 for sync and 32 for data, 3257 in all, so
  // its last pulse is high again. From low the last pulse is low, and the edge has to go up.
  const Case cases[] = {
      {"standard block from high", TapeBuilder().standard(data, 100).bytes(), kHigh, -1.0f},
      {"standard block from low", TapeBuilder().standard(data, 100).bytes(), kLow, -1.0f},
      {"turbo, odd pilot",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 8, 100, data).bytes(), kHigh, 0.0f},
      {"turbo, even pilot",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3222, 8, 100, data).bytes(), kHigh, 0.0f},
      {"turbo without data", TapeBuilder().turbo(2168, 667, 735, 855, 1710, 8, 8, 100, {}).bytes(),
       kLow, 0.0f},
      {"turbo, 3 used bits",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 3223, 3, 100, data).bytes(), kLow, 0.0f},
      {"pure data from high", TapeBuilder().pure_data(855, 1710, 8, 100, data).bytes(), kHigh,
       -1.0f},
      {"pure data from low", TapeBuilder().pure_data(855, 1710, 8, 100, data).bytes(), kLow, -1.0f},
  };
  const ConfigRef config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockPtr block = block_of(c.bytes);
    ASSERT_TRUE(block);
    std::vector<float> before;  // everything up to the pause
    std::vector<WaveformPtr> waveforms = block->waveforms(config, c.start);
    ASSERT_FALSE(waveforms.empty());
    // The pause is the last waveform, so the loop stops one short of it. The bound is written as i
    // + 1 because size() - 1 would wrap around on an empty list.
    for (std::size_t i = 0; i + 1 < waveforms.size(); ++i) {
      while (const auto sample = waveforms[i]->next()) before.push_back(*sample);
    }
    // Without a sample before the pause there would be no level to take the opposite of, and
    // back() on an empty vector is undefined.
    ASSERT_FALSE(before.empty());
    std::vector<float> pause;
    while (const auto sample = waveforms.back()->next()) pause.push_back(*sample);
    // 100 ms at 44100 samples a second.
    ASSERT_EQ(pause.size(), 4410u);
    // Samples of a pulse are 1.0f or -1.0f, so the negated last one is the level across the edge.
    const float edge = -before.back();
    // The low pause's lead-in sample stands where a low pause already gives the edge.
    const std::size_t from = pause[0] == 0.0f ? 1 : 0;
    // One millisecond is 44.1 samples, played as 44. For the standard block from high, the last
    // pulse is high and the edge is -1.0f: sample 0 is the 0.0f lead-in and is skipped, and
    // samples 1 to 43 must be -1.0f. From low, samples 0 to 43 are 1.0f and the low level begins
    // at sample 44.
    for (std::size_t i = from; i < 44; ++i) ASSERT_EQ(pause[i], edge) << "sample " << i;
    for (std::size_t i = 44; i < pause.size(); ++i) ASSERT_EQ(pause[i], c.pause_level) << i;
  }
}

// The level a block leaves is the one the next block's first pulse will have, so it is the
// opposite of the last pulse's level and not that level itself.
TEST(BlockSound, LevelAfterTheBlock) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool start;
    bool end;
  };
  // One byte is 16 data pulses, an even number, so it leaves the parity to the pilot and the sync.
  const Bytes one = {0xFF};
  // Without a pause each pulse flips the level once. A standard block of one byte has 3223 + 2 +
  // 16 = 3241 pulses, odd, so low becomes high; a turbo block with 3222 pilot pulses has an even
  // total and leaves the level as it was. A pulse of length 0 counts as a flip too. Pulse lengths
  // play no part, so the turbo rows use 1 to 5. A direct recording goes by its last played bit: of
  // 0xF0, the third bit is 1 and leaves low, the fifth is 0 and leaves high.
  const Case cases[] = {
      // Without a pause the last pulse, at the start level, ends with the next block's edge.
      {"standard, pause 0, from low", TapeBuilder().standard(one, 0).bytes(), kLow, kHigh},
      {"standard, pause 0, from high", TapeBuilder().standard(one, 0).bytes(), kHigh, kLow},
      {"standard without bytes, pause 0", TapeBuilder().standard(Bytes{}, 0).bytes(), kHigh, kLow},
      {"standard, pause 65534", TapeBuilder().standard(one, 65534).bytes(), kLow, kHigh},
      {"standard, pause 65535", TapeBuilder().standard(one, 65535).bytes(), kHigh, kLow},
      {"turbo with a pause", TapeBuilder().turbo(1, 2, 3, 4, 5, 3223, 8, 1, one).bytes(), kLow,
       kHigh},
      {"turbo, odd pilot, no pause", TapeBuilder().turbo(1, 2, 3, 4, 5, 3223, 8, 0, one).bytes(),
       kHigh, kLow},
      {"turbo, even pilot, no pause", TapeBuilder().turbo(1, 2, 3, 4, 5, 3222, 8, 0, one).bytes(),
       kHigh, kHigh},
      {"turbo, no pilot, no pause, no data",
       TapeBuilder().turbo(1, 2, 3, 4, 5, 0, 0, 0, Bytes{}).bytes(), kLow, kLow},
      {"pure tone of 5 pulses", TapeBuilder().pure_tone(2168, 5).bytes(), kHigh, kLow},
      {"pure tone of 4 pulses", TapeBuilder().pure_tone(2168, 4).bytes(), kHigh, kHigh},
      {"pulse sequence of 2", TapeBuilder().pulse_sequence({1, 2}).bytes(), kLow, kLow},
      {"pulse sequence of 3 with an empty pulse",
       TapeBuilder().pulse_sequence({2168, 0, 2168}).bytes(), kLow, kHigh},
      {"pure data with a pause", TapeBuilder().pure_data(1, 2, 8, 1, one).bytes(), kLow, kHigh},
      {"pure data without a pause", TapeBuilder().pure_data(1, 2, 8, 0, one).bytes(), kLow, kLow},
      {"direct, no pause, last bit 1", TapeBuilder().direct(79, 0, 8, Bytes{0x00, 0x01}).bytes(),
       kHigh, kLow},
      {"direct, no pause, last bit 0", TapeBuilder().direct(79, 0, 8, Bytes{0xFF, 0xFE}).bytes(),
       kLow, kHigh},
      {"direct, no pause, 3 bits of 0xF0 played",
       TapeBuilder().direct(79, 0, 3, Bytes{0xF0}).bytes(), kHigh, kLow},
      {"direct, no pause, 5 bits of 0xF0 played",
       TapeBuilder().direct(79, 0, 5, Bytes{0xF0}).bytes(), kLow, kHigh},
      {"direct, no pause, used_bits 0 plays the byte before the last",
       TapeBuilder().direct(79, 0, 0, Bytes{0x01, 0x00}).bytes(), kHigh, kLow},
      {"direct, no pause, no bits", TapeBuilder().direct(0, 0, 0, Bytes{}).bytes(), kLow, kLow},
      {"direct, no pause, no bits, from high", TapeBuilder().direct(0, 0, 8, Bytes{}).bytes(),
       kHigh, kHigh},
      {"direct with a pause", TapeBuilder().direct(79, 1, 8, Bytes{0x01}).bytes(), kLow, kHigh},
      {"pause command of 0 ms", TapeBuilder().pause(0).bytes(), kLow, kLow},
      {"pause command", TapeBuilder().pause(1000).bytes(), kLow, kLow},
      {"set signal level 0", TapeBuilder().set_signal_level(0).bytes(), kHigh, kLow},
      {"set signal level 1", TapeBuilder().set_signal_level(1).bytes(), kLow, kHigh},
      {"set signal level 2", TapeBuilder().set_signal_level(2).bytes(), kLow, kHigh},
      {"set signal level without a level byte", {0x2B, 0, 0, 0, 0}, kLow, kHigh},
      {"group start", TapeBuilder().group_start("g").bytes(), kLow, kLow},
  };
  const ConfigRef config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockPtr block = block_of(c.bytes);
    ASSERT_TRUE(block);
    // end_level is asked on a block whose waveforms were never made or played, so it has to work
    // from the block's contents and the start level alone.
    EXPECT_EQ(block->end_level(config, c.start), c.end);
  }
}

// The flag byte, the first data byte, tells a header (below 128) from data.
TEST(BlockSound, StandardPilotLengthFollowsTheFlagByte) {
  // The pilot's text is enough to tell the two kinds apart: 8063 pulses lead a header and 3223
  // lead data.
  struct Case {
    std::uint8_t flag;
    std::string pilot;
  };
  // 0x7F and 0x80 stand on either side of the border at 128; 0x00 and 0xFF are the ends of the
  // range.
  const Case cases[] = {{0x00, "PilotWaveform:       1 /   8063 pulses"},
                        {0x7F, "PilotWaveform:       1 /   8063 pulses"},
                        {0x80, "PilotWaveform:       1 /   3223 pulses"},
                        {0xFF, "PilotWaveform:       1 /   3223 pulses"}};
  for (const Case& c : cases) {
    // Without the conversion to int the flag would be printed as a character.
    SCOPED_TRACE(int{c.flag});
    const BlockPtr block = block_of(TapeBuilder().standard(Bytes{c.flag, 0x00}).bytes());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->waveforms(make_config(), kHigh).front()->text(), c.pilot);
  }
}

// Each block starts from the level the one before it left, the first from high.
TEST(BlockSound, LevelsCarryAcrossBlocks) {
  // The level notes beside the calls can be followed by parity: the turbo block has 3223 + 2 + 16
  // pulses and flips high to low, and the 16 pulses of the pure data then leave it low. The
  // standard block with a pause of 65535 ms ends low although its 3241 pulses alone would give
  // high.
  const auto file = TapeBuilder()
                        .header()
                        .pure_tone(2168, 5)                                         // high -> low
                        .pulse_sequence({667, 735})                                 // low -> low
                        .set_signal_level(1)                                        // -> high
                        .turbo(2168, 667, 735, 855, 1710, 3223, 8, 0, Bytes{0xAA})  // -> low
                        .pure_data(855, 1710, 8, 0, Bytes{0x55})                    // low -> low
                        .standard(Bytes{0xFF}, 65535)                               // -> low
                        .pause(0)                                                   // low -> low
                        .text_description("x")                                      // low -> low
                        .standard(Bytes{0xFF}, 0)                                   // -> high
                        .write();
  const testing::ReadTape read = testing::read_tape(file.path());
  ASSERT_EQ(read.report, "");
  const ConfigRef config = make_config();
  // Optional, because blocks that only set a level, describe or pause for 0 ms play no sample and
  // still take their place in the list.
  std::vector<std::optional<float>> first_samples;
  bool level = kHigh;
  for (const BlockPtr& block : read.tape.blocks) {
    // The waveforms must be made before level is overwritten, since this block starts from the
    // level of the one before.
    first_samples.push_back(block->waveforms(config, level).front()->next());
    level = block->end_level(config, level);
  }
  // One entry for each block added after the header. The last standard block starts low, which
  // shows that the 65535 ms pause, the empty pause and the text passed a low level on.
  EXPECT_EQ(first_samples,
            (std::vector<std::optional<float>>{1.0f, -1.0f, std::nullopt, 1.0f, -1.0f, -1.0f,
                                               std::nullopt, std::nullopt, -1.0f}));
  // No later block shows the level the last one left, so it is checked by itself.
  EXPECT_EQ(level, kHigh);
}

// Odd payloads play what they hold and no more; a payload without bytes plays nothing.
TEST(BlockSound, EdgePayloadsPlayOnlyTheirBits) {
  struct Case {
    const char* name;
    Bytes bytes;
    // The pause is 0 in each row, so the count is made up of pulses and recorded bits only. The
    // standard block without bytes still plays its pilot and sync: 3223 * 27 + 17 = 87038 samples.
    // Used bits above 8 count as 8, so one zero byte gives 16 pulses of 11 samples, 176. In a
    // direct recording a bit of 79 T-states is about one sample, and one byte gives 8.
    std::size_t samples;
  };
  // 27 samples a pilot pulse, 8 + 9 for sync, 11 and 22 per pulse of a 0 and a 1 bit.
  const Case cases[] = {
      {"standard block without bytes", TapeBuilder().standard(Bytes{}, 0).bytes(),
       3223 * 27 + 8 + 9},
      {"pure data without bytes", TapeBuilder().pure_data(855, 1710, 8, 0, Bytes{}).bytes(), 0},
      {"pure data, used_bits 0", TapeBuilder().pure_data(855, 1710, 0, 0, Bytes{0xFF}).bytes(), 0},
      {"pure data, used_bits above 8",
       TapeBuilder().pure_data(855, 1710, 200, 0, Bytes{0x00}).bytes(), 16 * 11},
      {"turbo without pilot or bytes",
       TapeBuilder().turbo(2168, 667, 735, 855, 1710, 0, 0, 0, Bytes{}).bytes(), 8 + 9},
      {"direct recording without bytes", TapeBuilder().direct(79, 0, 8, Bytes{}).bytes(), 0},
      {"direct recording, used_bits above 8", TapeBuilder().direct(79, 0, 9, Bytes{0x80}).bytes(),
       8},
  };
  const ConfigRef config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BlockPtr block = block_of(c.bytes);
    ASSERT_TRUE(block);
    std::size_t samples = 0;
    // The waveforms are played to their end and not judged by their texts, so a pulse too many
    // shows up in the count.
    for (const WaveformPtr& waveform : block->waveforms(config, kHigh)) {
      while (waveform->next()) ++samples;
    }
    EXPECT_EQ(samples, c.samples);
  }
}

}  // namespace
}  // namespace zarvel
