// Properties every waveform kind holds, checked over many random waveforms (fixed seeds):
// `fill` gives what `next` gives, seeking lands where skipping lands, clones continue.
#include <algorithm>
#include <bit>
#include <random>

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "support/tape_builder.h"
#include "waveform/csw_waveform.h"
#include "waveform/data_waveform.h"
#include "waveform/direct_waveform.h"
#include "waveform/generalized_waveform.h"
#include "waveform/pause_waveform.h"
#include "waveform/pilot_waveform.h"
#include "waveform/pulse_sequence_waveform.h"
#include "waveform/pzx_waveform.h"
#include "waveform/sync_waveform.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::drain;
using testing::skip;

// Source of the random choices. A test builds one from a fixed seed and passes it by reference, so
// each draw moves on the state that later draws see; adding or removing a draw changes the
// waveforms that follow.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  // 0 to n - 1; the plain modulo keeps the sequence the same on every standard library.
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : engine_() % n; }
  // below(100) is 0 to 99, so 0 percent never holds and 100 always does.
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  // Pulse lengths, now and then 0 (no samples) or very short.
  std::uint16_t length(std::uint16_t most) {
    // The second 8 percent apply to what the first left. Lengths of 1 to 100 T-states sit at the
    // edge of a sample: at 44100 Hz, 39 round to 0 samples and 40 to 1.
    if (chance(8)) return 0;
    if (chance(8)) return static_cast<std::uint16_t>(1 + below(100));
    return static_cast<std::uint16_t>(1 + below(most));
  }
  // The size runs from 0 to most_bytes inclusive, so an empty payload is among the cases. Three
  // times in ten the used bits are 0 to 10, which takes in 0 and values above the eight a byte
  // holds.
  DataPayload payload(std::size_t most_bytes) {
    std::vector<std::uint8_t> bytes(below(most_bytes + 1));
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(below(256));
    const auto used_bits = static_cast<std::uint8_t>(chance(70) ? 8 : below(11));
    return DataPayload(std::move(bytes), used_bits);
  }

 private:
  std::mt19937 engine_;
};

// The order matters: the numeric value is added to the seeds and indexes the names in kind_name. A
// new kind goes at the end to keep the others' seeds, and needs an entry in kKinds, a name and a
// case in random_waveform.
enum class Kind { Pilot, Sync, Data, PulseSequence, Direct, Pause, Generalized, Csw, Pzx };
constexpr Kind kKinds[] = {Kind::Pilot,         Kind::Sync,   Kind::Data,
                           Kind::PulseSequence, Kind::Direct, Kind::Pause,
                           Kind::Generalized,   Kind::Csw,    Kind::Pzx};

// A recording of random pulses (some empty, some past one byte) at a random rate, stored
// either way.
WaveformPtr random_csw(const ConfigRef& config, bool level, Random& random) {
  // The recording's own rate is drawn apart from the config's sample rate, so it may be higher or
  // lower than the rate played at.
  const std::uint32_t rates[] = {44100, 22050, 3500000, 96000, 8000};
  // Now and then more pulses than the waveform decodes at a time.
  std::vector<std::uint32_t> lengths(random.chance(20) ? random.below(700) : random.below(30));
  // Lengths up to 255 fit one byte; one in ten is drawn from 0 to 2999 to reach the longer form.
  // Zeros can come from either draw.
  for (std::uint32_t& length : lengths) {
    length = random.chance(10) ? static_cast<std::uint32_t>(random.below(3000))
                               : static_cast<std::uint32_t>(random.below(256));
  }
  const std::uint32_t rate = rates[random.below(5)];
  const testing::Bytes rle = testing::csw_rle(lengths);
  const bool compressed = random.chance(50);
  const CswCompression compression = compressed ? CswCompression::ZRle : CswCompression::Rle;
  DataPayload stored(compressed ? testing::zlib_stream(rle) : rle, 8);
  // The summary must come from the same stored bytes and compression that the waveform is given
  // below.
  const auto decoded = summarise_csw(stored, compression);
  EXPECT_TRUE(decoded);
  return std::make_unique<CswWaveform>(config, rate, compression, stored, *decoded, level);
}

// PZX pulses: runs (some of 0 T-states, some long), bits with their own pulses, a tail.
WaveformPtr random_pzx(const ConfigRef& config, bool level, Random& random) {
  auto pulses = std::make_shared<PzxPulses>();
  pulses->start_level = level;
  pulses->runs.resize(random.below(5));
  // A count of 0 makes a run without pulses. One run in ten may reach 199999 T-states, more than
  // the 16 bits of an ordinary pulse length hold.
  for (PulseRun& run : pulses->runs) {
    run.count = static_cast<std::uint32_t>(random.below(12));
    run.t_states =
        random.chance(10) ? static_cast<std::uint32_t>(random.below(200000)) : random.length(3000);
  }
  // Each bit value gets 0 to 3 pulses of its own, so a 0 and a 1 may differ in number of pulses
  // and one of them may play nothing.
  for (std::vector<std::uint16_t>& bit : pulses->bit_pulses) {
    bit.resize(random.below(4));
    for (std::uint16_t& pulse : bit) pulse = random.length(2000);
  }
  pulses->data = random.payload(10);
  pulses->tail = random.chance(50) ? random.length(1000) : 0;
  // Stays after the last assignment, so that it sees the final runs, bit pulses, data and tail.
  pulses->summarise();
  return std::make_unique<PzxWaveform>(config, std::move(pulses));
}

// A stream of random symbols (some without pulses, every way of starting) as runs or packed.
std::shared_ptr<const SymbolStream> random_stream(Random& random) {
  auto stream = std::make_shared<SymbolStream>();
  // There is at least one symbol, so below(symbols) further down always gives a valid index.
  stream->table.resize(1 + random.below(5));
  for (GeneralizedSymbol& symbol : stream->table) {
    symbol.start = static_cast<SymbolStart>(random.below(4));
    symbol.pulses.resize(random.below(4));
    for (std::uint16_t& pulse : symbol.pulses) pulse = random.length(3000);
  }
  const auto symbols = static_cast<std::uint8_t>(stream->table.size());
  if (random.chance(50)) {
    stream->kind = SymbolStream::Kind::Runs;
    stream->runs.resize(random.below(6));
    for (SymbolRun& run : stream->runs) {
      // The second value may be 0, a run that repeats its symbol no times; one in ten may go up to
      // 299.
      run = {static_cast<std::uint8_t>(random.below(symbols)),
             static_cast<std::uint16_t>(random.chance(10) ? random.below(300) : random.below(8))};
    }
  } else {
    stream->kind = SymbolStream::Kind::Packed;
    // The fewest bits that hold the largest index: 5 symbols need bit_width(4) = 3, and a single
    // symbol needs 0, which leaves the packed bytes empty however many symbols there are.
    stream->bits = static_cast<std::uint8_t>(std::bit_width(symbols - 1u));
    // Now and then more pulses than the waveform decodes at a time.
    stream->symbol_count = random.chance(20) ? random.below(400) : random.below(40);
    // Rounded up to whole bytes: 10 symbols of 3 bits are 30 bits, so 37 / 8 = 4 bytes.
    std::vector<std::uint8_t> bytes((stream->symbol_count * stream->bits + 7) / 8);
    for (std::uint64_t i = 0; i < stream->symbol_count; ++i) {
      const std::uint64_t symbol = random.below(symbols);
      for (unsigned b = 0; b < stream->bits; ++b) {
        const std::uint64_t bit = i * stream->bits + b;
        // Symbols are packed highest bit first and may cross a byte. With 3 bits each, symbol 2
        // takes bits 6 to 8; the value 4 (100) sets only bit 6, which is 0x02 in byte 0.
        if ((symbol >> (stream->bits - 1 - b)) & 1) bytes[bit / 8] |= 0x80 >> (bit % 8);
      }
    }
    stream->packed = DataPayload(std::move(bytes), 8);
  }
  // Needs the table and the runs or packed symbols complete, so it comes last.
  stream->summarise();
  return stream;
}

// Builds a fresh waveform of the kind, at its start, with a random config. Sizes are kept small
// because the tests drain each one many times.
WaveformPtr random_waveform(Kind kind, Random& random) {
  const std::uint32_t rates[] = {44100, 48000, 22050, 8000, 96000};
  // 0 is listed twice to come up twice as often. At -100 a pulse length scaled by the percentage
  // has no samples, which brings in waveforms that end at once.
  const std::int32_t percents[] = {0, 0, -50, 37, -100};
  const ConfigRef config = testing::config_at(rates[random.below(5)], percents[random.below(5)]);
  const bool level = random.chance(50);
  switch (kind) {
    case Kind::Pilot:
      return std::make_unique<PilotWaveform>(config, random.length(3000),
                                             static_cast<std::uint16_t>(random.below(60)), level);
    case Kind::Sync:
      // The second level is drawn by itself, so both pulses may have the same one.
      return std::make_unique<SyncWaveform>(config, random.length(1500), level, random.length(1500),
                                            random.chance(50));
    case Kind::Data:
      return std::make_unique<DataWaveform>(config, random.length(2000), random.length(2000),
                                            random.payload(40), level);
    case Kind::PulseSequence: {
      std::vector<std::uint16_t> lengths(random.below(20));
      for (std::uint16_t& length : lengths) length = random.length(3000);
      return std::make_unique<PulseSequenceWaveform>(config, std::move(lengths), level);
    }
    case Kind::Direct:
      return std::make_unique<DirectWaveform>(config, random.length(400), random.payload(30));
    case Kind::Pause: {
      // Often a pause of a millisecond or two, where the lead-in or the edge is most of it.
      auto pause = std::make_unique<PauseWaveform>(
          config,
          static_cast<std::uint16_t>(random.chance(30) ? random.below(3) : random.below(300)),
          static_cast<std::uint8_t>(random.below(3)), random.chance(60));
      if (random.chance(40)) pause->open_with_edge(level);
      return pause;
    }
    case Kind::Generalized:
      return std::make_unique<GeneralizedWaveform>(config, random_stream(random), level);
    case Kind::Csw:
      return random_csw(config, level, random);
    case Kind::Pzx:
      return random_pzx(config, level, random);
  }
  return nullptr;
}

// Drains with `fill` in chunks of random sizes, checking that only the end gives short chunks.
std::vector<float> drain_with_fill(Waveform& wave, Random& random) {
  std::vector<float> samples;
  std::vector<float> chunk(5000);
  // A short chunk marks the end. If the samples run out exactly at a chunk's border, the next call
  // gives 0, which is also short, so the loop still stops.
  for (;;) {
    const std::size_t size = random.chance(20) ? 1 : 1 + random.below(chunk.size());
    const std::size_t n = wave.fill(std::span(chunk).first(size));
    EXPECT_LE(n, size);
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < size) break;
  }
  // Once ended, both ways of playing must stay ended.
  EXPECT_EQ(wave.fill(chunk), 0u);
  EXPECT_EQ(wave.next(), std::nullopt);
  return samples;
}

// The samples from index from on: what playing should give after a seek or skip to there. At or
// past the end that is nothing, and the check keeps the iterator in range.
std::vector<float> tail(const std::vector<float>& samples, std::uint64_t from) {
  if (from >= samples.size()) return {};
  return {samples.begin() + static_cast<std::ptrdiff_t>(from), samples.end()};
}

class WaveformProperties : public ::testing::TestWithParam<Kind> {};

TEST_P(WaveformProperties, FillGivesWhatNextGivesFromAnyPosition) {
  // The kind's value gives each kind its own sequence, and the base differs between the three
  // properties: Data, value 2, gets 1002 here and 2002 in the next. A failing round comes back on
  // every run.
  Random random(1000 + static_cast<std::uint32_t>(GetParam()));
  for (int round = 0; round < 25; ++round) {
    const WaveformPtr fresh = random_waveform(GetParam(), random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << fresh->text());
    // Drains a clone, so fresh stays at its start for the trials.
    const std::size_t length = drain(*fresh->clone()).size();
    for (int trial = 0; trial < 6; ++trial) {
      // Some samples taken one by one, sometimes a seek, sometimes a part taken by fill.
      const WaveformPtr wave = fresh->clone();
      // Up to length + 1 samples, so some trials begin at the end or have already asked past it.
      skip(*wave, random.below(length + 2));
      if (random.chance(40)) {
        (void)wave->seek_to(
            testing::time_of_sample(random.below(length + 2), wave->config()->sample_rate));
      }
      const WaveformPtr by_next = wave->clone();
      const WaveformPtr by_fill = wave->clone();
      // From 0 to just over half the length, so empty requests are covered too.
      const std::size_t part = random.below(length / 2 + 2);
      std::vector<float> chunk(part);
      const std::size_t filled = by_fill->fill(chunk);
      // skip returns how many samples it could not take. With 2 samples left and a part of 5, fill
      // gives 2 and skip must return 3.
      EXPECT_EQ(skip(*by_next, part), part - filled);
      EXPECT_EQ(by_fill->text(), by_next->text());
      // A part of 0 takes no sample either way, so fill must not mark the waveform as started.
      EXPECT_EQ(by_fill->has_started(), by_next->has_started());
      if (random.chance(30)) {
        // What the two ways of playing left behind must not show after a seek either.
        const Duration position = testing::time_of_sample(
            random.chance(50) ? 0 : random.below(length + 2), wave->config()->sample_rate);
        (void)by_fill->seek_to(position);
        (void)by_next->seek_to(position);
      }
      // Compares the rest sample by sample, so a wrong position or level after the mixed playing
      // shows up here.
      EXPECT_EQ(drain_with_fill(*by_fill, random), drain(*by_next));
      EXPECT_EQ(by_fill->text(), by_next->text());
    }
  }
}

TEST_P(WaveformProperties, SeekLandsWhereSkippingFromTheStartLands) {
  Random random(2000 + static_cast<std::uint32_t>(GetParam()));
  for (int round = 0; round < 25; ++round) {
    const WaveformPtr fresh = random_waveform(GetParam(), random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << fresh->text());
    const std::vector<float> all = drain(*fresh->clone());
    const std::uint32_t rate = fresh->config()->sample_rate;
    // The start, the end, one past it and the middle are tried each time, and the random ones add
    // positions between. For a waveform without samples these become 0, 0, 1 and 0.
    std::vector<std::uint64_t> targets = {0, all.size(), all.size() + 1, all.size() / 2};
    for (int i = 0; i < 12; ++i) targets.push_back(random.below(all.size() + 1));
    for (const std::uint64_t target : targets) {
      SCOPED_TRACE(::testing::Message() << "sample " << target);
      const Duration position = testing::time_of_sample(target, rate);
      const WaveformPtr wave = fresh->clone();
      std::vector<float> expected = tail(all, target);
      if (GetParam() == Kind::Pause) {
        // A pause sought to its length or beyond still plays its last sample.
        const auto length =
            std::chrono::duration_cast<std::chrono::milliseconds>(*fresh->duration());
        // Both sides are cut to whole milliseconds, so 2.9 ms counts as reaching the end of a 2 ms
        // pause. A pause of 0 ms takes this branch for every target.
        if (std::chrono::duration_cast<std::chrono::milliseconds>(position) >= length) {
          expected = all.empty() ? std::vector<float>{} : std::vector<float>{all.back()};
        }
      } else {
        skip(*wave, random.below(all.size() + 1));  // seeking works from anywhere
      }
      // Seeking must report success for targets at and past the end too.
      ASSERT_TRUE(wave->seek_to(position));
      EXPECT_EQ(drain(*wave), expected);
    }
  }
}

TEST_P(WaveformProperties, CloneContinuesWhereTheOriginalIs) {
  Random random(3000 + static_cast<std::uint32_t>(GetParam()));
  for (int round = 0; round < 25; ++round) {
    const WaveformPtr fresh = random_waveform(GetParam(), random);
    SCOPED_TRACE(::testing::Message() << "round " << round << ": " << fresh->text());
    const std::vector<float> all = drain(*fresh->clone());
    // Reaches from 0 to all samples, so clones are taken at the start and at the end as well.
    const std::uint64_t taken = random.below(all.size() + 1);
    const WaveformPtr wave = fresh->clone();
    skip(*wave, taken);
    const WaveformPtr copy = wave->clone();
    EXPECT_EQ(copy->text(), wave->text());
    EXPECT_EQ(pulse_picture(*copy, 64), pulse_picture(*wave, 64));
    // The duration is that of the whole waveform, whatever has been played.
    EXPECT_EQ(copy->duration(), fresh->duration());
    // The copy is drained before the original; if they shared a position, the original would have
    // nothing left to give.
    EXPECT_EQ(drain(*copy), tail(all, taken));
    EXPECT_EQ(drain(*wave), tail(all, taken));
  }
}

// Gives the test name's suffix, which must be unique and made of letters, digits or underscores.
// The names follow the order of Kind.
std::string kind_name(const ::testing::TestParamInfo<Kind>& info) {
  const char* names[] = {"Pilot",       "Sync", "Data", "PulseSequence", "Direct", "Pause",
                         "Generalized", "Csw",  "Pzx"};
  return names[static_cast<int>(info.param)];
}

// The TEST_P bodies run only through this, once for each entry of kKinds.
INSTANTIATE_TEST_SUITE_P(EveryKind, WaveformProperties, ::testing::ValuesIn(kKinds), kind_name);

}  // namespace
}  // namespace zarvel
