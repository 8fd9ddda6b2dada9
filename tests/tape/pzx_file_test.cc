/*
 * Writes PZX tapes built in memory to disk, reads them back and compares what comes out: the
 * listed block texts, the sounded levels or the failure report. The synthetic tapes come from
 * TapeBuilder, whose bytes pass through read_tape to give both the blocks and the report text. Two
 * helpers turn blocks into comparable strings, one for the listing and one for the samples, so an
 * expectation is plain text. The last test runs the same listing over sample tapes and is skipped
 * where these are not installed.
 */
#include "tape/pzx_file.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal/tape_flow.h"
#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "waveform/waveform_test_support.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

// The block texts with their detail lines, as the listing shows them.
std::vector<std::string> listing(const TzxData& tape) {
  // Detail lines follow their block, indented by two spaces, so a detail can't pass for a block of
  // its own in a comparison. The result can therefore have more lines than the tape has blocks.
  std::vector<std::string> lines;
  for (const BlockPtr& block : tape.blocks) {
    lines.push_back(block->text());
    for (const std::string& line : testing::detail_lines(*block)) lines.push_back("  " + line);
  }
  return lines;
}

// The header's strings are a title, then pairs of key and value. A key with no counterpart in the
// archive info, such as "Loader", becomes a comment that keeps the key in its text, and the last
// key, "Price", has no value and lists as empty. That makes 5 entries from 8 strings.
TEST(ReadPzx, EveryKindOfBlockIsListed) {
  const Bytes data = {0xA5};
  const std::uint16_t zero[] = {855, 855};
  const std::uint16_t one[] = {1710, 1710};
  // A run is {count, duration}. The first pulse block totals 8063 * 2168 + 667 + 735 = 17481986
  // T-states. The second has durations that don't fit in 15 bits: 0x12345 + 3 * 0x8000 + 2 * 100 =
  // 74565 + 98304 + 200 = 173069.
  const auto file = TapeBuilder()
                        .pzx_header(1, 0,
                                    {"Game", "Author", "Someone", "Year", "1985", "Loader",
                                     "Speedlock\x1b[2J", "Price"})
                        .pzx_pulses({{8063, 2168}, {1, 667}, {1, 735}})
                        .pzx_pulses({{1, 0x12345}, {3, 0x8000}, {2, 100}})
                        .pzx_data(6, true, 945, zero, one, data)
                        .pzx_pause(3500000, false)
                        .pzx_pause(7, true)
                        .pzx_browse("Level 2\x07")
                        .pzx_stop(0)
                        .pzx_stop(1)
                        .pzx_block("XTRA", Bytes{1, 2, 3})
                        .pzx_pulses({})
                        .write(".pzx");
  const testing::ReadTape read = testing::read_tape(file.path());
  // The unknown 'XTRA' block must stay out of the report: it is listed as skipped and is no
  // failure.
  EXPECT_EQ(read.report, "");
  EXPECT_EQ(header_text(read.tape.header), "PZX version 1.0");
  // Control bytes in tape text must come out as visible symbols, 0x1B as ␛ and 0x07 as ␇, so that
  // a listing can't send escape sequences to the terminal. A millisecond is 3500 T-states, which
  // is why the pause of 7 shows as 0.0ms.
  EXPECT_EQ(listing(read.tape),
            (std::vector<std::string>{
                "ArchiveInfo: 5 entries",
                "  FullTitle: Game",
                "  Author: Someone",
                "  YearPublished: 1985",
                "  Comment: Loader: Speedlock␛[2J",
                "  Price: ",
                "PZXPulses: 8065 pulses in 3 runs (17481986 T-states)",
                "PZXPulses: 6 pulses in 3 runs (173069 T-states)",
                "PZXData:     1 bytes, 6 bits from high (0: 855,855; 1: 1710,1710; tail 945)",
                "PZXPause: 3500000 T-states (1000.0ms) low",
                "PZXPause: 7 T-states (0.0ms) high",
                "TextDescription: Level 2␇",
                "PauseOrStopTapeCommand: pause 0ms",
                "StopTapeIf48K",
                "PZXUnknownBlock: 'XTRA', 3 bytes skipped",
                "PZXPulses: 0 pulses in 0 runs (0 T-states)",
            }));
  // The stops are the TZX stops, so following the flow and play's stop act on them.
  ASSERT_EQ(read.tape.blocks.size(), 11u);
  // The header's text is block 0, which puts the browse text at 6 and the stops with flags 0 and 1
  // at 7 and 8.
  EXPECT_EQ(tape_stop(*read.tape.blocks[7]), TapeStop::Always);
  EXPECT_EQ(tape_stop(*read.tape.blocks[8]), TapeStop::On48K);
  EXPECT_EQ(tape_stop(*read.tape.blocks[6]), TapeStop::None);
}

// The minor version 3 differs from the usual 0, so a version that was not taken from the file
// would show.
TEST(ReadPzx, AHeaderWithoutTextGivesNoBlockButItsVersion) {
  const auto file = TapeBuilder().pzx_header(1, 3).pzx_pause(35, false).write(".pzx");
  const testing::ReadTape read = testing::read_tape(file.path());
  EXPECT_EQ(header_text(read.tape.header), "PZX version 1.3");
  EXPECT_EQ(listing(read.tape), (std::vector<std::string>{"PZXPause: 35 T-states (0.0ms) low"}));
}

// The levels of `block`'s samples, 'H' and 'L', at 35 kHz: a sample is 100 T-states, and
// every edge falls on the sample nearest to the running total.
std::string sound(const Block& block, bool before) {
  std::string levels;
  for (const WaveformPtr& wave : block.waveforms(testing::config_at(35000), before)) {
    // A sample of exactly zero counts as 'L', so silence and a low level look the same here.
    for (const float sample : testing::drain(*wave)) levels += sample > 0 ? 'H' : 'L';
  }
  return levels;
}

TEST(ReadPzx, PulsesDataAndPausesSoundAsTheySay) {
  const std::uint16_t zero[] = {100};
  // A 1 has two pulses and a 0 has one, so a 0 bit leaves the level flipped for the bit after it.
  // Equal, even counts would hide an error in carrying the level from bit to bit.
  const std::uint16_t one[] = {200, 100};
  // One pulse of no length: it adds no sample but still flips the level. In its case below, the 1
  // bit turns low to high, and the 0 bit then sounds as "H".
  const std::uint16_t none[] = {0};
  const Bytes bits = {0b10100000};
  struct Case {
    const char* what;
    TapeBuilder file;
    std::string levels;
  };
  // The data case from high goes: 1 is HH L, 0 is H, 1 is LL H, and the tail of 300 is LLL. In the
  // long pulse, 65536 T-states end at sample 655.36, so 655 are low, and the next edge at 656.36
  // leaves one high. The pause of 350 T-states is 3.5 samples and rounds up to 4.
  const Case cases[] = {
      // Edges at 1.5, 3, 4.5 and 6 samples: rounded one by one they would make 8 samples.
      {"pulses round by their running total", TapeBuilder().pzx_pulses({{4, 150}}), "LLHLLH"},
      {"a pulse of 0 T-states only flips the level",
       TapeBuilder().pzx_pulses({{1, 150}, {1, 150}, {1, 0}, {1, 100}}), "LLHH"},
      {"a long pulse", TapeBuilder().pzx_pulses({{1, 0x10000}, {1, 100}}),
       std::string(655, 'L') + "H"},
      {"data from high: bits 1, 0, 1, then the tail",
       TapeBuilder().pzx_data(3, true, 300, zero, one, bits), "HHLHLLHLLL"},
      {"data from low, no tail", TapeBuilder().pzx_data(2, false, 0, zero, one, bits), "LLHL"},
      {"a 0 T-state pulse in a bit", TapeBuilder().pzx_data(2, false, 0, zero, none, bits), "H"},
      {"a pause holds its level", TapeBuilder().pzx_pause(350, true), "HHHH"},
      {"a low pause", TapeBuilder().pzx_pause(200, false), "LL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case holds bare block bytes, so the header goes in front here. It has no text and so
    // adds no block, which leaves the tested block at index 0.
    const auto file = TapeBuilder().pzx_header().raw(c.file.bytes()).write(".pzx");
    const testing::ReadTape read = testing::read_tape(file.path());
    // Stops the test before blocks[0] is used on an empty list, and prints the report that
    // explains it.
    ASSERT_EQ(read.tape.blocks.size(), 1u) << read.report;
    // The level before the block does not matter: each block sets its own.
    EXPECT_EQ(sound(*read.tape.blocks[0], false), c.levels);
    EXPECT_EQ(sound(*read.tape.blocks[0], true), c.levels);
  }
}

// The place in the messages follows from the fixed start: the header takes 8 + 2 bytes and the
// pause 8 + 4, so the damaged block starts at byte 22. Declared sizes in the messages include the
// 8 bytes of tag and length, so a length of 100 reads as 108.
TEST(ReadPzx, DamagedBlocksAreReportedWithTheirPlace) {
  const std::uint16_t two[] = {855, 855};
  struct Case {
    const char* what;
    TapeBuilder file;  // after a header and one good pause, at byte 22
    std::string failure;
    // Text to be found anywhere in the report, since the field at fault is named outside the
    // failure line.
    const char* field;
    std::size_t blocks;  // read, the pause included
  };
  // A block that runs past the end of the file ends the tape, so just the pause is left. A block
  // whose size fits but whose inside is wrong is left out, and a pause after it is still read,
  // giving 2. In the size of 4 GB, 0xFFFFFFFF + 8 = 4294967303 no longer fits in 32 bits. In the
  // pulse runs, 0x8005 is a count of 5 with nothing after it, and 0x8000 starts a long duration
  // whose low word is missing. 17 bits need 3 bytes, and 2 are there.
  const Case cases[] = {
      {"a size past the end", TapeBuilder().text("PULS").u32(100).u16(2168),
       "Failed to parse PZX block 'PULS' at byte 22 after block 1: the file ends 10 bytes into "
       "block 2, which declares 108",
       "the file ends 10 bytes into block 2, which declares 108", 1},
      {"a size of 4 GB", TapeBuilder().text("ABCD").u32(0xFFFFFFFF),
       "Failed to parse PZX block 'ABCD' at byte 22 after block 1: the file ends 8 bytes into "
       "block 2, which declares 4294967303",
       "the file ends 8 bytes into block 2, which declares 4294967303", 1},
      {"a cut block head", TapeBuilder().text("PUL"),
       "Failed to parse PZX block at byte 22 after block 1: the file ends 3 bytes into block 2, "
       "before its length",
       "the file ends 3 bytes into block 2, before its length", 1},
      {"a cut size", TapeBuilder().text("PULS").u16(2),
       "Failed to parse PZX block at byte 22 after block 1: the file ends 6 bytes into block 2, "
       "before its length",
       "the file ends 6 bytes into block 2, before its length", 1},
      {"a count without a duration",
       TapeBuilder().pzx_block("PULS", Bytes{0x05, 0x80}).pzx_pause(35, false),
       "Failed to parse PZX block 'PULS' at byte 22 after block 1: ",
       "While parsing field 'duration' in PulseRun", 2},
      {"a long duration cut in half",
       TapeBuilder().pzx_block("PULS", Bytes{0x10, 0, 0x00, 0x80}).pzx_pause(35, false),
       "Failed to parse PZX block 'PULS' at byte 22 after block 1: ",
       "While parsing field 'duration_low' in PulseRun", 2},
      {"an odd byte", TapeBuilder().pzx_block("PULS", Bytes{0x10, 0, 0x01}).pzx_pause(35, false),
       "Failed to parse PZX block 'PULS' at byte 22 after block 1: ",
       "While parsing field 'duration' in PulseRun", 2},
      {"more bits than bytes",
       TapeBuilder().pzx_data(17, false, 0, two, two, Bytes{1, 2}).pzx_pause(35, false),
       "Failed to parse PZX block 'DATA' at byte 22 after block 1: ",
       "While parsing field 'data' in PZX data block", 2},
      {"a bit count of 2^31 - 1", TapeBuilder().pzx_data(0x7FFFFFFF, false, 0, two, two, Bytes{1}),
       "Failed to parse PZX block 'DATA' at byte 22 after block 1: ",
       "While parsing field 'data' in PZX data block", 1},
      {"more pulses per bit than the block holds",
       TapeBuilder().pzx_block("DATA", Bytes{8, 0, 0, 0, 0, 0, 200, 1, 1, 2}),
       "Failed to parse PZX block 'DATA' at byte 22 after block 1: ",
       "While parsing field 'zero_pulses' in PZX data block", 1},
      {"a cut pause", TapeBuilder().pzx_block("PAUS", Bytes{1, 2}),
       "Failed to parse PZX block 'PAUS' at byte 22 after block 1: ",
       "While parsing field 'duration' in PZX pause block", 1},
      {"a cut stop", TapeBuilder().pzx_block("STOP", Bytes{1}),
       "Failed to parse PZX block 'STOP' at byte 22 after block 1: ",
       "While parsing field 'flags' in PZX stop", 1},
      {"a cut header", TapeBuilder().pzx_block("PZXT", Bytes{1}),
       "Failed to parse PZX block 'PZXT' at byte 22 after block 1: ",
       "While parsing field 'major' in PZX header", 1},
      {"a tag of control bytes", TapeBuilder().raw({0x1B, '[', '2', 'J'}).u32(9),
       "Failed to parse PZX block '␛[2J' at byte 22 after block 1: the file ends 8 bytes into "
       "block 2, which declares 17",
       "the file ends 8 bytes into block 2, which declares 17", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto file =
        TapeBuilder().pzx_header().pzx_pause(3500, false).raw(c.file.bytes()).write(".pzx");
    const testing::ReadTape read = testing::read_tape(file.path());
    // Compares the whole list, so a second failure for the same damage also fails the test.
    EXPECT_EQ(testing::failure_lines(read.report), (std::vector<std::string>{c.failure}));
    EXPECT_NE(read.report.find(c.field), std::string::npos) << read.report;
    ASSERT_EQ(read.tape.blocks.size(), c.blocks);
    // The good block before the damage must come through unchanged.
    EXPECT_EQ(read.tape.blocks[0]->text(), "PZXPause: 3500 T-states (1.0ms) low");
  }
}

TEST(ReadPzx, RealFiles) {
  struct Case {
    const char* name;
    std::size_t blocks;
    // The start of the listing, detail lines included, so it can be longer than the number of
    // blocks it covers.
    std::vector<std::string> first;
  };
  const Case cases[] = {
      {"shock_megademo.pzx",
       40,
       {"PZXPulses: 8065 pulses in 3 runs (17481986 T-states)",
        "PZXData:    19 bytes, 152 bits from high (0: 855,855; 1: 1710,1710; tail 945)"}},
      {"cybernoid2_ula64.pzx",
       4,
       {"PZXPulses: 8065 pulses in 3 runs (17481986 T-states)",
        "PZXData:    19 bytes, 152 bits from high (0: 855,855; 1: 1710,1710; tail 945)"}},
      {"lsp_zero_tail.pzx",
       2,
       {"PZXData:     1 bytes, 1 bits from high (0: 855,855; 1: 1710,1710; tail 0)",
        "PZXPulses: 3 pulses in 2 runs (400 T-states)"}},
      {"lsp_pzx_archive_tags.pzx",
       2,
       {"ArchiveInfo: 2 entries", "  FullTitle: Test Game", "  Author: Joe Bloggs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = testing::extended_tape(c.name);
    // Leaves the whole test at the first tape that is not found, so the cases after it are not run
    // either.
    if (path.empty()) GTEST_SKIP() << "no extended tapes";
    const testing::ReadTape read = testing::read_tape(path);
    EXPECT_EQ(read.report, "");
    EXPECT_EQ(header_text(read.tape.header), "PZX version 1.0");
    EXPECT_EQ(read.tape.blocks.size(), c.blocks);
    const std::vector<std::string> lines = listing(read.tape);
    // Needed before the next line: begin() + c.first.size() would run past the end of a shorter
    // listing.
    ASSERT_GE(lines.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + c.first.size()), c.first);
  }
}

}  // namespace
}  // namespace zarvel
