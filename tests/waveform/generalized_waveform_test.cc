#include "waveform/generalized_waveform.h"

#include <bit>
#include <random>

#include <gtest/gtest.h>

#include "commands/play_screen.h"
#include "waveform/data_waveform.h"
#include "waveform/timing.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::cells;
using testing::config_at;
using testing::drain;
using testing::skip;

// Three symbols of two bits each: a 0 bit's two pulses, a 1 bit's two, and one long pulse.
std::shared_ptr<const SymbolStream> packed(std::vector<std::uint8_t> bytes, std::uint64_t count) {
  // Symbols are two-bit table indices, packed from the top of each byte. summarise comes last,
  // when the table, symbol width, count and bytes are all in place.
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {855, 855}},
                   {SymbolStart::Edge, {1710, 1710}},
                   {SymbolStart::High, {4000}}};
  stream->bits = 2;
  stream->symbol_count = count;
  stream->packed = DataPayload(std::move(bytes), 8);
  stream->summarise();
  return stream;
}

TEST(GeneralizedWaveform, TextPictureAndByteFollowThePosition) {
  // Symbols 1, 0, 2, 0 then 2, 1, 1, 1.
  GeneralizedWaveform wave(config_at(), packed({0b01'00'10'00, 0b10'01'01'01}, 8), false);
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      0 /     14 pulses (data)");
  EXPECT_EQ(pulse_picture(wave, 9), cells("HHLLHLHHL"));
  EXPECT_EQ(wave.data_view()->byte_index, 0u);
  EXPECT_EQ(wave.data_view()->bit_index, 0u);
  // Symbol 1 takes 44 samples and the first pulse of symbol 0 takes 11, so sample 56 is the first
  // of pulse 3. The bit index is 2 because the view points at the start of the two-bit symbol.
  skip(wave, 2 * 22 + 11 + 1);  // into the second pulse of the second symbol
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      3 /     14 pulses (data)");
  EXPECT_EQ(pulse_picture(wave, 4), cells("LHHL"));
  EXPECT_EQ(wave.data_view()->bit_index, 2u);
  // This takes the 10 samples left of pulse 3, the 50 of the long pulse, a whole symbol 0, and one
  // sample of the fifth symbol, which begins byte 1.
  skip(wave, 10 + 50 + 2 * 11 + 1);  // on through the third and fourth symbols into the fifth
  EXPECT_EQ(wave.data_view()->byte_index, 1u);
  EXPECT_EQ(wave.data_view()->bit_index, 0u);
  (void)wave.seek_to(Duration::zero());
  EXPECT_FALSE(wave.has_started());
  EXPECT_EQ(pulse_picture(wave, 2), cells("HH"));
  (void)wave.seek_to(std::chrono::seconds(1));
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:     14 /     14 pulses (data)");
  // At the end the byte index is one past the last of the two bytes, so it must not be used to
  // read the payload unchecked.
  EXPECT_EQ(wave.data_view()->byte_index, 2u);
}

// A table of one symbol takes no bits: a few bytes can declare 2^32 symbols. When they make
// no sample at all, the waveform is over at once rather than walking every pulse.
TEST(GeneralizedWaveform, BillionsOfSilentPulsesEndAtOnce) {
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {0}}};
  stream->bits = 0;
  stream->symbol_count = 0xFFFFFFFF;
  stream->summarise();
  GeneralizedWaveform wave(config_at(), stream, false);
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      0 / 4294967295 pulses (data)");
  EXPECT_EQ(drain(wave).size(), 0u);
  EXPECT_EQ(wave.duration(), Duration::zero());
}

TEST(GeneralizedWaveform, ByteViewMatchesTheDataWaveformOfTheSameBytes) {
  // One-bit symbols with the data waveform's pulses: both show the same byte and bit at every
  // sample, far past the pulses decoded at a time.
  std::vector<std::uint8_t> bytes(64);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 5);
  auto stream = std::make_shared<SymbolStream>();
  stream->kind = SymbolStream::Kind::Packed;
  stream->table = {{SymbolStart::Edge, {855, 855}}, {SymbolStart::Edge, {1710, 1710}}};
  stream->bits = 1;
  stream->symbol_count = 8 * bytes.size();
  stream->packed = DataPayload(bytes, 8);
  stream->summarise();
  // The starting levels differ on purpose: the symbol stream takes the level before its first
  // edge, low, while the data waveform takes the level of its first pulse, high.
  GeneralizedWaveform wave(config_at(), stream, false);
  DataWaveform data(config_at(), 855, 1710, DataPayload(bytes, 8), true);
  // Views are compared before the next sample is taken, so the position after the last sample is
  // compared too.
  for (std::uint64_t sample = 0;; ++sample) {
    ASSERT_EQ(wave.data_view()->byte_index, data.data_view()->byte_index) << sample;
    ASSERT_EQ(wave.data_view()->bit_index, data.data_view()->bit_index) << sample;
    const std::optional<float> next = wave.next();
    ASSERT_EQ(next, data.next()) << sample;
    if (!next) break;
  }
}

TEST(GeneralizedWaveform, PilotRunsHaveNoByteView) {
  auto stream = std::make_shared<SymbolStream>();
  stream->table = {{SymbolStart::Edge, {2168}}, {SymbolStart::Edge, {667, 735}}};
  // Each run is a symbol index and its number of repetitions: 8063 single pulses plus one symbol
  // of two pulses make 8065.
  stream->runs = {{0, 8063}, {1, 1}};
  stream->summarise();
  GeneralizedWaveform wave(config_at(), stream, false);
  EXPECT_EQ(wave.text(), "GeneralizedWaveform:      0 /   8065 pulses (pilot/sync)");
  EXPECT_EQ(wave.data_view(), std::nullopt);
  // 8063 pulses of 27 samples and the sync's 8 and 9.
  EXPECT_EQ(wave.duration(), samples_duration(*config_at(), 8063 * 27 + 8 + 9));
}

// The samples of a stream worked out the plain way: symbol by symbol, pulse by pulse.
std::vector<float> expected_samples(const Config& config, const SymbolStream& stream, bool before) {
  // Both kinds of stream are first flattened to a plain list of table indices, so one loop can
  // work out the levels.
  std::vector<std::uint8_t> symbols;
  if (stream.kind == SymbolStream::Kind::Runs) {
    for (const SymbolRun& run : stream.runs)
      symbols.insert(symbols.end(), run.repetitions, run.symbol);
  } else {
    for (std::uint64_t i = 0; i < stream.symbol_count; ++i)
      symbols.push_back(stream.packed_symbol(i));
  }
  std::vector<float> samples;
  bool level = before;
  for (const std::uint8_t index : symbols) {
    const GeneralizedSymbol& symbol = stream.table[index];
    for (std::size_t i = 0; i < symbol.pulses.size(); ++i) {
      // Pulses after a symbol's first flip the level. The first one flips it for Edge, sets it for
      // Low or High, and keeps it for the remaining start value. A pulse of no samples still
      // changes the level, but a symbol without pulses leaves it alone.
      if (i > 0 || symbol.start == SymbolStart::Edge) {
        level = !level;
      } else if (symbol.start == SymbolStart::Low || symbol.start == SymbolStart::High) {
        level = symbol.start == SymbolStart::High;
      }
      samples.insert(samples.end(), pulse_samples(config, symbol.pulses[i]), level_sample(level));
    }
  }
  return samples;
}

// Tables of every symbol width, symbols of few and of many pulses (some of none, some of no
// samples) starting every way, over many times the pulses decoded at a time: played with
// `next` and with `fill` in chunks of several sizes, they sound as the plain way says.
TEST(GeneralizedWaveform, PlaysEverySymbolAsItsTableSays) {
  struct Case {
    const char* name;
    std::size_t symbols;      // in the table
    std::size_t most_pulses;  // of a symbol
    bool runs;
  };
  const Case cases[] = {
      {"one symbol of no bits", 1, 3, false},
      {"1 bit, a pulse or two", 2, 2, false},
      {"1 bit, up to four", 2, 4, false},
      {"1 bit, too many for nibbles", 2, 9, false},
      {"2 bits, three symbols", 3, 3, false},
      {"2 bits, too many for nibbles", 4, 12, false},
      {"3 bits", 6, 4, false},
      {"4 bits", 16, 2, false},
      {"5 bits", 19, 5, false},
      {"8 bits", 256, 3, false},
      {"8 bits, long symbols", 130, 40, false},
      {"runs", 4, 5, true},
  };
  // One seeded generator serves all the cases in turn, so adding or reordering cases changes the
  // data of those after it.
  std::mt19937 random(19);
  const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (const Case& c : cases) {
    for (const bool before : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", level before " << before);
      auto stream = std::make_shared<SymbolStream>();
      stream->table.resize(c.symbols);
      for (GeneralizedSymbol& symbol : stream->table) {
        symbol.start = static_cast<SymbolStart>(below(4));
        // About one symbol in five has no pulses; the others have from 1 to `most_pulses`.
        symbol.pulses.resize(below(5) == 0 ? 0 : 1 + below(c.most_pulses));
        for (std::uint16_t& pulse : symbol.pulses) {
          // About one pulse in ten has a length of 0 to 2, which is where pulses of no samples
          // come from.
          pulse = static_cast<std::uint16_t>(below(10) == 0 ? below(3) : 1 + below(3000));
        }
      }
      // One symbol is forced to the full pulse count, so the case really reaches the size its name
      // promises. Pulses it already has are kept and the added ones are 855 long.
      stream->table[below(c.symbols)].pulses.resize(c.most_pulses, 855);
      if (c.runs) {
        stream->kind = SymbolStream::Kind::Runs;
        for (int run = 0; run < 40; ++run) {
          // A repetition count can be 0, so runs that play nothing are included.
          stream->runs.push_back(
              {static_cast<std::uint8_t>(below(c.symbols)), static_cast<std::uint16_t>(below(60))});
        }
      } else {
        stream->kind = SymbolStream::Kind::Packed;
        // This is the width of the largest index: 1 symbol needs 0 bits, 3 need 2, 19 need 5 and
        // 256 need 8.
        stream->bits = static_cast<std::uint8_t>(std::bit_width(c.symbols - 1));
        stream->symbol_count = 1500 + below(8);
        // Adding 7 rounds up to whole bytes: 1501 symbols of 3 bits are 4503 bits, which take 563
        // bytes. The symbol count, not the payload size, says where the stream ends.
        std::vector<std::uint8_t> bytes((stream->symbol_count * stream->bits + 7) / 8);
        for (std::uint64_t i = 0; i < stream->symbol_count; ++i) {
          const std::size_t symbol = below(c.symbols);
          for (unsigned b = 0; b < stream->bits; ++b) {
            const std::uint64_t bit = i * stream->bits + b;
            // The highest bit of a symbol is stored first, and a symbol may cross a byte boundary.
            // With 5-bit symbols, index 18 (10010) in second place sets bit 5 of the stream, 0x04
            // in byte 0, and bit 8, 0x80 in byte 1.
            if ((symbol >> (stream->bits - 1 - b)) & 1) bytes[bit / 8] |= 0x80 >> (bit % 8);
          }
        }
        stream->packed = DataPayload(std::move(bytes), 8);
      }
      stream->summarise();
      const ConfigRef config = config_at();
      const std::vector<float> expected = expected_samples(*config, *stream, before);
      EXPECT_EQ(drain(*GeneralizedWaveform(config, stream, before).clone()), expected);
      for (const std::size_t chunk : {1, 7, 300, 4096}) {
        SCOPED_TRACE(::testing::Message() << "chunks of " << chunk);
        GeneralizedWaveform wave(config, stream, before);
        std::vector<float> filled(chunk);
        std::vector<float> samples;
        // A chunk that comes back short marks the end. If the total is an exact multiple of the
        // chunk size, one more call returns 0 and ends the loop; just the first n values are kept
        // each time.
        for (std::size_t n = chunk; n == chunk;) {
          n = wave.fill(filled);
          samples.insert(samples.end(), filled.begin(),
                         filled.begin() + static_cast<std::ptrdiff_t>(n));
        }
        EXPECT_EQ(samples, expected);
      }
    }
  }
}

}  // namespace
}  // namespace zarvel
