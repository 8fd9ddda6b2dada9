// The generalized data block: layout, display text, damaged blocks, and its sound.
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::GeneralizedBlock;
using testing::read_one_block;
using testing::SampleRun;
using testing::TapeBuilder;

// A standard ROM block written as symbols: a pilot and the two sync pulses, then one bit per
// data symbol.
GeneralizedBlock rom_like(Bytes data, std::uint16_t pause = 1000) {
  GeneralizedBlock block;
  block.pause = pause;
  // Symbol 0 is one pilot pulse and symbol 1 holds both sync pulses. The runs below pair a symbol
  // with its repeat count, so the pilot plays 3223 times and the sync pair once.
  block.pilot_table = {{0, {2168}}, {0, {667, 735}}};
  block.pilot_runs = {{0, 3223}, {1, 1}};
  // Two symbols need one bit each. Bit 0 selects the pair of 855 pulses and bit 1 the pair of
  // 1710.
  block.data_table = {{0, {855, 855}}, {0, {1710, 1710}}};
  // The size is taken before `data` is moved from in the next statement; swapping the two would
  // lose the count. One byte gives 8 symbols.
  block.data_symbols = static_cast<std::uint32_t>(8 * data.size());
  block.data = std::move(data);
  return block;
}

Bytes bytes_of(const GeneralizedBlock& block) { return TapeBuilder().generalized(block).bytes(); }

TEST(GeneralizedDataBlock, ReadLayoutAndDisplayText) {
  GeneralizedBlock no_pilot = rom_like({0xAA});
  // Runs and table go together: a run left behind would refer to a symbol that is no longer in the
  // table.
  no_pilot.pilot_runs.clear();
  no_pilot.pilot_table.clear();
  // Three symbols take two bits each; 0 stands for a table of 256 symbols, of eight bits.
  GeneralizedBlock three = rom_like({0x18});
  three.data_table.push_back({0, {100}});
  // The byte 0x18 splits into 00 01 10 00, that is symbols 0, 1, 2 and 0, all inside the table of
  // three. Four symbols of two bits fill exactly one byte, so the count of 8 set by rom_like has
  // to be replaced.
  three.data_symbols = 4;
  GeneralizedBlock all = rom_like({0, 1, 2, 255});
  all.data_table.assign(256, {0, {100}});
  // At eight bits per symbol the four bytes are the symbol numbers themselves, and 255 is the last
  // entry of the table.
  all.data_symbols = 4;
  // One symbol takes no bits: the stream has no bytes, however many symbols it plays.
  GeneralizedBlock one = rom_like({});
  one.data_table = {{0, {855, 855}}};
  one.data_symbols = 1000;
  struct Case {
    const char* name;
    GeneralizedBlock block;
    std::string text;
  };
  // The byte count in the text covers the data stream alone. For the ROM block, 281 bytes of 8
  // one-bit symbols make 2248.
  const Case cases[] = {
      {"a ROM block", rom_like(Bytes(281, 0x55)),
       "GeneralizedDataBlock: 281 bytes, pause 1000ms (pilot/sync: 2 symbols in 2; data: 2248 "
       "symbols of 1 bit)"},
      {"no pilot", no_pilot,
       "GeneralizedDataBlock: 1 bytes, pause 1000ms (pilot/sync: 0 symbols in 0; data: 8 symbols "
       "of 1 bit)"},
      {"three symbols", three,
       "GeneralizedDataBlock: 1 bytes, pause 1000ms (pilot/sync: 2 symbols in 2; data: 4 symbols "
       "of 2 bits)"},
      {"256 symbols", all,
       "GeneralizedDataBlock: 4 bytes, pause 1000ms (pilot/sync: 2 symbols in 2; data: 4 symbols "
       "of 8 bits)"},
      {"one symbol", one,
       "GeneralizedDataBlock: 0 bytes, pause 1000ms (pilot/sync: 2 symbols in 2; data: 1000 "
       "symbols of 0 bits)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = bytes_of(c.block);
    const testing::OneBlock read = read_one_block(bytes);
    ASSERT_TRUE(read.block) << read.block.error().text();
    EXPECT_EQ((*read.block)->text(), c.text);
    EXPECT_EQ((*read.block)->id(), 0x19);
    // Ending exactly at the end of the input shows that the stream size was worked out correctly
    // from the symbol count and the bits per symbol, including the stream of 0 bytes.
    EXPECT_EQ(read.position, bytes.size());
  }
}

TEST(GeneralizedDataBlock, DamagedBlocksNameTheFieldAndRewind) {
  GeneralizedBlock stray_pilot = rom_like({0xFF});
  // The table holds symbols 0 and 1, so 2 is the first number outside it. The error gives the
  // index of the run, here 1.
  stray_pilot.pilot_runs[1].first = 2;
  GeneralizedBlock stray_data = rom_like({0xFF});
  stray_data.data_table.push_back({0, {100}});  // three symbols of two bits: 3 is outside
  // Four symbols of two bits still take the one byte present, so the size check passes and the
  // symbol check is what fails. 0xFF reads as 11 11 11 11, making the first symbol, at 0, a 3.
  stray_data.data_symbols = 4;
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::string> frames;
    std::string error;
  };
  // Sizes are checked against the block's length before the parts are read. The fixed fields take
  // 14 bytes. In the first case 0x40000000 one-bit symbols need 134217728 bytes; of the length 25,
  // 14 go to the fixed fields and 10 to the table, leaving 1. In the pilot table case 256 symbols,
  // written as 0, each take a flag byte and 255 two-byte pulses: 256 * 511 = 130816, with 20 - 14
  // = 6 left. The padding after those short blocks means that the length, not the end of the file,
  // causes the error.
  const Case cases[] = {
      // The libspectrum test tape's block: 0x40000000 data symbols in one byte.
      {"a count the block cannot hold",
       {0x19, 25,   0, 0, 0, 0,    0,    0,    0,    0, 0,    0,    0,    0,    0,
        0,    0x40, 2, 2, 0, 0xAE, 0x06, 0xAE, 0x06, 0, 0x57, 0x03, 0x57, 0x03, 0},
       {"While parsing field 'data_stream' in GeneralizedDataBlock"},
       "it takes 134217728 bytes, the block has 1 left"},
      {"a length too short for the fixed fields",
       TapeBuilder().u8(0x19).u32(13).raw(Bytes(20, 0)).bytes(),
       {"While parsing field 'block_length' in GeneralizedDataBlock"},
       "it takes 14 bytes, the block has 13 left"},
      {"a pilot table past the length",
       TapeBuilder()
           .u8(0x19)
           .u32(20)
           .u16(0)
           .u32(1)
           .u8(255)
           .u8(0)
           .u32(0)
           .u8(0)
           .u8(0)
           .raw(Bytes(200, 0))
           .bytes(),
       {"While parsing field 'pilot_table' in GeneralizedDataBlock"},
       "it takes 130816 bytes, the block has 6 left"},
      {"a pilot symbol outside its table",
       bytes_of(stray_pilot),
       {"While parsing field 'pilot_stream' in GeneralizedDataBlock"},
       "symbol 2 at 1 is not in the table of 2"},
      {"a data symbol outside its table",
       bytes_of(stray_data),
       {"While parsing field 'data_stream' in GeneralizedDataBlock"},
       "symbol 3 at 0 is not in the table of 3"},
      {"parts shorter than the length",
       [] {
         Bytes bytes = bytes_of(rom_like({0xFF}));
         // Byte 0 is the identifier, so byte 1 is the low byte of the length. The parts take 14 +
         // 10 + 6 + 10 + 1 = 41, and 41 + 2 does not carry into the next byte. The two bytes added
         // below make the file long enough for the new length.
         bytes[1] += 2;
         bytes.push_back(0x20);
         bytes.push_back(0x20);
         return bytes;
       }(),
       {"While parsing field 'block_length' in GeneralizedDataBlock"},
       "the block is 43 bytes long, its parts take 41"},
      {"the file ends inside the block",
       [] {
         Bytes bytes = bytes_of(rom_like({0xFF}));
         // The length field keeps its value, so the size checks pass and the file itself runs out.
         // The four bytes removed are the data byte and the last three of the data table, which
         // cuts the first pulse of its second symbol in half.
         bytes.resize(bytes.size() - 4);
         return bytes;
       }(),
       {"While parsing field 'pulses' in SymbolTable",
        "While parsing field 'data_table' in GeneralizedDataBlock"},
       "failed to fill whole buffer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::expect_damaged_block(c.bytes, c.frames, c.error);
  }
}

// At 3500 Hz a pulse of 1000 T-states is one sample.
std::vector<SampleRun> sound(const BlockPtr& block, bool start_level) {
  std::vector<float> samples;
  for (const WaveformPtr& waveform : block->waveforms(testing::config_at(3500), start_level)) {
    const std::vector<float> part = testing::drain(*waveform);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  // The parts are joined before runs are counted, so a level that carries on from one waveform
  // into the next is one run.
  return testing::runs(samples);
}

TEST(GeneralizedDataBlock, SymbolsStartAsTheirFlagsSayAndThePauseEndsTheLastPulse) {
  GeneralizedBlock block;
  block.pause = 2;
  block.pilot_table = {{0, {3000}}};
  // A run with a repeat count of 0 plays nothing: the pilot is two pulses, and the level goes on
  // from there.
  block.pilot_runs = {{0, 2}, {0, 0}};
  // Edge; no edge; forced low; forced high, ended early by a 0; two bits each.
  block.data_table = {{0, {1000, 2000}}, {1, {3000}}, {2, {1000}}, {3, {2000, 1000, 0, 5000}}};
  block.data_symbols = 5;
  // The first byte holds symbols 0, 1, 2 and 3, and the second holds another 0 in its top two
  // bits. Five symbols of two bits take 10 bits, so the last six bits are unused.
  block.data = {0b00'01'10'11, 0b00'000000};
  const Bytes bytes = bytes_of(block);
  const testing::OneBlock read = read_one_block(bytes);
  ASSERT_TRUE(read.block) << read.block.error().text();
  const BlockPtr& gdb = *read.block;
  const float h = 1.0f;
  const float l = -1.0f;
  // Pilot from high: H3 L3. Then H1 L2; L3 continues; L1; H2 L1; H1 L2, whose low the pause
  // ends with a millisecond high (4 samples at 3500 Hz) before its low.
  EXPECT_EQ(sound(gdb, true),
            (std::vector<SampleRun>{
                {h, 3}, {l, 3}, {h, 1}, {l, 6}, {h, 2}, {l, 1}, {h, 1}, {l, 2}, {h, 4}, {l, 3}}));
  // From low: the edges go the other way, the forced levels stay.
  EXPECT_EQ(
      sound(gdb, false),
      (std::vector<SampleRun>{
          {l, 3}, {h, 3}, {l, 1}, {h, 5}, {l, 1}, {h, 2}, {l, 1}, {h, 1}, {l, 2}, {h, 4}, {l, 3}}));
  const ConfigRef config = make_config();
  EXPECT_TRUE(gdb->end_level(config, false)) << "high after a pause";
}

std::vector<float> all_samples(const Block& block, bool start_level) {
  std::vector<float> samples;
  for (const WaveformPtr& waveform : block.waveforms(make_config(), start_level)) {
    const std::vector<float> part = testing::drain(*waveform);
    samples.insert(samples.end(), part.begin(), part.end());
  }
  return samples;
}

// Symbols with a ROM block's pulses are that block, to the sample and the level after it.
TEST(GeneralizedDataBlock, RomSymbolsSoundAsTheStandardBlock) {
  // rom_like writes 3223 pilot pulses, the count a ROM block has when its first byte is 0x80 or
  // more. The leading 0xFF is therefore needed for the two blocks to match.
  const Bytes data = {0xFF, 0x00, 0xA5, 0x3C};
  const testing::OneBlock gdb = read_one_block(bytes_of(rom_like(data, 1000)));
  const testing::OneBlock standard = read_one_block(TapeBuilder().standard(data, 1000).bytes());
  ASSERT_TRUE(gdb.block);
  ASSERT_TRUE(standard.block);
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start);
    EXPECT_EQ(all_samples(**gdb.block, start), all_samples(**standard.block, start));
    EXPECT_EQ((*gdb.block)->end_level(make_config(), start),
              (*standard.block)->end_level(make_config(), start));
  }
}

TEST(GeneralizedDataBlock, LevelAfterTheBlockWithoutAPause) {
  struct Case {
    const char* name;
    std::vector<testing::GeneralizedSymbolDef> table;
    Bytes data;
    std::uint32_t symbols;
    bool start;
    bool end;
  };
  // The value is the level at which the next block starts, the opposite of the last pulse. Bits
  // are taken from the top, so 0x00 plays symbol 0 and 0x80 symbol 1. In the case without an edge,
  // starting high means the level before was low; the pulse stays low and the next block starts
  // high.
  const Case cases[] = {
      {"one pulse from high ends high: the next starts low",
       {{0, {100}}, {0, {100, 100}}},
       {0x00},
       1,
       true,
       false},
      {"two pulses from high end low", {{0, {100}}, {0, {100, 100}}}, {0x80}, 1, true, true},
      {"forced low, one pulse", {{2, {100}}, {0, {100}}}, {0x00}, 1, true, true},
      {"forced high, two pulses", {{3, {100, 100}}, {0, {100}}}, {0x00}, 1, false, true},
      {"no edge continues the level before", {{1, {100}}, {0, {100}}}, {0x00}, 1, true, true},
      {"a symbol without pulses changes nothing", {{3, {}}, {0, {100}}}, {0x00}, 3, false, false},
  };
  const ConfigRef config = make_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GeneralizedBlock block;
    // A pause would settle the level by itself and hide what the symbols leave behind.
    block.pause = 0;
    block.data_table = c.table;
    block.data_symbols = c.symbols;
    block.data = c.data;
    // Two is the largest number of pulses that a symbol has in these tables.
    block.max_data_pulses = 2;
    const testing::OneBlock read = read_one_block(bytes_of(block));
    ASSERT_TRUE(read.block) << read.block.error().text();
    EXPECT_EQ((*read.block)->end_level(config, c.start), c.end);
  }
}

TEST(GeneralizedDataBlock, RomDataSymbolsGiveTheCpcRecordLine) {
  const Bytes record = {0x2C, 'H', 'E', 'L', 'L', 'O'};
  const testing::OneBlock read = read_one_block(bytes_of(rom_like(record)));
  ASSERT_TRUE(read.block);
  const testing::OneBlock turbo =
      read_one_block(TapeBuilder().turbo(1, 2, 3, 4, 5, 6, 8, 0, record).bytes());
  ASSERT_TRUE(turbo.block);
  // The detail lines must agree although the pulse lengths of the two blocks differ, so the
  // one-bit symbols have to be put back together into the same bytes.
  EXPECT_EQ(testing::detail_lines(**read.block), testing::detail_lines(**turbo.block));
}

}  // namespace
}  // namespace zarvel
