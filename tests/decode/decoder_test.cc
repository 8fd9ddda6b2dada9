#include "decode/decoder.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/cpc_record_builder.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::Bytes;

// Damage to a recorded block: see `recorded_block`.
struct Damage {
  // In these bits (ones) a crackle throws the level over for a few samples in the middle of
  // the first pulse, which to an edge reader is three pulses where there was one.
  std::vector<std::size_t> dipped = {};
  // Before this bit the tape drops out: the level holds for three pilot pulses' time, and
  // the bits after sound at `after_level` of the block's level.
  std::optional<std::size_t> dropout = std::nullopt;
  float after_level = 1;
  // From these bits (each the first of two zeros) on, the two pulses in the middle of the two
  // zeros sound faint and the wrong way round: to edges and to a fit alike, a one.
  std::vector<std::size_t> blurred = {};
};

// A loader's timings, in T-states: the ROM's, or a CPC loader's (its pilot of ones, its sync
// a zero bit).
struct Timing {
  double pilot = 2168, sync1 = 667, sync2 = 735, zero = 855, one = 1710;
  int pilot_pulses = 3223;
};
constexpr Timing kCpcTiming{
    .pilot = 1187, .sync1 = 556, .sync2 = 556, .zero = 556, .one = 1187, .pilot_pulses = 2048};

// A standard block as a recorder hears it, at 44100 Hz: each pulse a level held from its edge.
std::vector<float> recorded_block(const Bytes& data, const Damage& damage,
                                  const Timing& timing = {}) {
  constexpr double kPerSample = kClockHz / 44100;
  std::vector<float> out(4410, 0.0f);
  double at = static_cast<double>(out.size()) * kPerSample;
  bool high = true;
  float level = 0.5f;
  const auto pulse = [&](double t_states, int dip_from = 0, int dip_length = 0, bool blur = false) {
    const std::size_t first = out.size();
    at += t_states;
    while (static_cast<double>(out.size()) * kPerSample < at) {
      const auto i = static_cast<int>(out.size() - first);
      const bool over = i >= dip_from && i < dip_from + dip_length;
      const float sounded = blur ? -0.1f * level : level;
      out.push_back((high != over) ? sounded : -sounded);
    }
    high = !high;
  };
  for (int i = 0; i < timing.pilot_pulses; ++i) pulse(timing.pilot);
  pulse(timing.sync1);
  pulse(timing.sync2);
  for (std::size_t i = 0; i < data.size() * 8; ++i) {
    if (damage.dropout == i) {
      // The held level ends the pulse before; the bits go on from the other level as ever.
      high = !high;
      pulse(3 * 2168);
      level *= damage.after_level;
    }
    const bool one = (data[i / 8] >> (7 - i % 8)) & 1;
    const bool dip =
        std::find(damage.dipped.begin(), damage.dipped.end(), i) != damage.dipped.end();
    const auto blurred = [&](std::size_t from) {
      return std::find(damage.blurred.begin(), damage.blurred.end(), from) != damage.blurred.end();
    };
    const double length = one ? timing.one : timing.zero;
    pulse(length, 7, dip ? 7 : 0, i > 0 && blurred(i - 1));
    pulse(length, 0, 0, blurred(i));
  }
  pulse(3500);
  out.resize(out.size() + 22050, 0.0f);
  return out;
}

void decode(const std::vector<float>& samples, Decoder& decoder) {
  for (std::size_t i = 0; i < samples.size(); i += 4096) {
    decoder.push(std::span(samples).subspan(i, std::min<std::size_t>(4096, samples.size() - i)));
  }
  decoder.finish();
}

// Crackles that split a pulse in a handful of bits, more than the checksum's repairs can
// try: the edges' reading of the block fails, the signal's holds.
TEST(Decoder, PulsesSplitByCracklesInManyBitsAreReadFromTheSignal) {
  Bytes body(200);
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const Bytes block = testing::spectrum_block(0xFF, body);
  std::vector<std::size_t> dipped = {};
  for (std::size_t i = 100; i < block.size() * 8 && dipped.size() < 6; i += 211) {
    while (!((block[i / 8] >> (7 - i % 8)) & 1)) ++i;  // a one: its pulses are long enough
    dipped.push_back(i);
  }
  ASSERT_EQ(dipped.size(), 6u);
  Decoder decoder(Platform::ZXSpectrum, 44100);
  decode(recorded_block(block, {.dipped = dipped, .dropout = std::nullopt, .after_level = 1}),
         decoder);
  const auto& blocks = decoder.finder().blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].checksum, Checksum::Ok);
  EXPECT_EQ(std::get<DataBlockImage>(blocks[0].image).data, block);
}

// A block of one byte whose checksum fails: the signal's reading, started only after more bits
// than the block has, gives none, and the bytes read from the edges are kept.
TEST(Decoder, ABlockTooShortForTheSignalsReadingKeepsItsBytes) {
  Decoder decoder(Platform::ZXSpectrum, 44100);
  decode(recorded_block({0xFF}, {}), decoder);
  const auto& blocks = decoder.finder().blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].checksum, Checksum::Failed);
  EXPECT_EQ(std::get<DataBlockImage>(blocks[0].image).data, Bytes{0xFF});
}

// A CPC record in whose every segment two zeros sound like a one: the edges read a one, and
// the signal's reading too, but the two zeros fit about as well; each segment's CRC tells
// which of its doubtful readings to read otherwise.
TEST(Decoder, ACpcRecordsDoubtfulBitsAreMendedSegmentBySegment) {
  Bytes body(3 * 256);
  for (std::size_t i = 0; i < body.size(); ++i) {
    body[i] = i % 256 == 100 ? 0 : static_cast<std::uint8_t>(i * 37 + 11);
  }
  const Bytes record = testing::make_cpc_record(0x16, body);
  std::vector<std::size_t> blurred;
  for (std::size_t k = 0; k < 3; ++k) blurred.push_back(8 * (1 + k * 258 + 100) + 2);
  Decoder decoder(Platform::AmstradCPC, 44100);
  decode(recorded_block(record, {.blurred = blurred}, kCpcTiming), decoder);
  const auto& blocks = decoder.finder().blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].checksum, Checksum::Ok);
  EXPECT_EQ(blocks[0].changed_doubts, 3u);
  EXPECT_EQ(std::get<DataBlockImage>(blocks[0].image).data, record);
}

// A dropout ends the block early for the edges' reading, and the bits after it sound too
// weak for a gap's signal, or hold a run of zero bytes long enough for a pilot; the signal's
// reading hears them go on, so they are kept as they sounded, not taken for the pause after
// the block or for a block of their own.
TEST(Decoder, TheSoundAfterABlockEndedByADropoutIsKeptRawNotTakenForAPause) {
  struct Case {
    const char* name;
    float after_level;
    bool zero_run;
  };
  const Case cases[] = {
      {"weak after", 0.45f, false},
      {"zero bytes after", 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body(300);
    for (std::size_t i = 0; i < body.size(); ++i) {
      body[i] = c.zero_run && i >= 150 && i < 200 ? 0 : static_cast<std::uint8_t>(i * 37 + 11);
    }
    const Bytes block = testing::spectrum_block(0xFF, body);
    constexpr std::size_t kDropout = 1000;
    Decoder decoder(Platform::ZXSpectrum, 44100);
    decode(recorded_block(block, {.dipped = {}, .dropout = kDropout, .after_level = c.after_level}),
           decoder);
    const auto& blocks = decoder.finder().blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].checksum, Checksum::Failed);
    ASSERT_TRUE(blocks[1].raw());
    const std::size_t after = 2 * (block.size() * 8 - kDropout);
    EXPECT_GE(std::get<PulsesImage>(blocks[1].image).pulses.size(), after * 9 / 10);
    // From where the block was cut off to where its sound ends.
    EXPECT_LT(blocks[1].start_seconds - blocks[0].end_seconds, 0.01);
    EXPECT_GT(blocks[1].end_seconds - blocks[1].start_seconds, 1.0);
  }
}

}  // namespace
}  // namespace zarvel
