// Damaged tapes: a tape cut inside a block ends at that block, bytes after the last block that
// form none are one report, a block wrong inside is left out whole, and no block is ever made
// of another block's bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/block_reading.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "tape/tape_file.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::TapeBuilder;

std::vector<std::string> texts(const TzxData& tape) {
  std::vector<std::string> out;
  for (const BlockPtr& block : tape.blocks) out.push_back(block->text());
  return out;
}

testing::ReadTape read_bytes(std::span<const std::uint8_t> bytes,
                             std::string_view suffix = ".tzx") {
  return testing::read_tape(TapeBuilder().raw(bytes).write(suffix).path());
}

// The blocks every tape below starts with; the damaged block comes third.
TapeBuilder two_blocks() { return TapeBuilder().header().pure_tone(2168, 3).pause(100); }

struct BlockKind {
  const char* name;  // as the failure line names the identifier
  std::function<void(TapeBuilder&)> add;
  bool length_is_last = false;  // a cut in its last byte cuts its length
};

const Bytes kData = {0x00, 0x03, 'N', 'A', 'M', 'E', 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};

std::vector<BlockKind> block_kinds() {
  testing::GeneralizedBlock generalized;
  generalized.pilot_table = {{0, {2168}}};
  generalized.pilot_runs = {{0, 20}};
  generalized.data_table = {{0, {855, 855}}, {0, {1710, 1710}}};
  generalized.data_symbols = 16;
  generalized.data = {0xA5, 0x5A};
  return {
      {"StandardSpeedDataBlock", [](TapeBuilder& b) { b.standard(kData); }},
      {"TurboSpeedDataBlock",
       [](TapeBuilder& b) { b.turbo(2168, 667, 735, 855, 1710, 100, 8, 1000, kData); }},
      {"PureTone", [](TapeBuilder& b) { b.pure_tone(2168, 100); }},
      {"PulseSequence",
       [](TapeBuilder& b) {
         b.pulse_sequence({667, 735, 855});
       }},
      {"PureDataBlock", [](TapeBuilder& b) { b.pure_data(855, 1710, 8, 1000, kData); }},
      {"DirectRecording", [](TapeBuilder& b) { b.direct(79, 1000, 8, kData); }},
      {"CSWRecording",
       [](TapeBuilder& b) {
         b.csw(1000, 44100, 1, 4, Bytes{10, 20, 10, 20});
       }},
      {"GeneralizedDataBlock", [generalized](TapeBuilder& b) { b.generalized(generalized); }},
      {"PauseOrStopTapeCommand", [](TapeBuilder& b) { b.pause(2000); }},
      {"GroupStart", [](TapeBuilder& b) { b.group_start("Side A"); }},
      {"JumpToBlock", [](TapeBuilder& b) { b.jump_to_block(-1); }},
      {"LoopStart", [](TapeBuilder& b) { b.loop_start(3); }},
      {"CallSequence",
       [](TapeBuilder& b) {
         b.call_sequence({1, 2});
       }},
      {"SelectBlock",
       [](TapeBuilder& b) {
         b.select_block({{1, "Part 1"}, {2, "Part 2"}});
       }},
      {"StopTapeIf48K", [](TapeBuilder& b) { b.stop_tape_if_48k(); }, true},
      {"SetSignalLevel", [](TapeBuilder& b) { b.set_signal_level(1); }},
      {"TextDescription", [](TapeBuilder& b) { b.text_description("Loading"); }},
      {"MessageBlock", [](TapeBuilder& b) { b.message(5, "Stop the tape"); }},
      {"ArchiveInfo",
       [](TapeBuilder& b) {
         b.archive_info({{0x00, "Title"}, {0x02, "Me"}});
       }},
      {"CustomInfoBlock", [](TapeBuilder& b) { b.custom_info("POKEs", kData); }},
      {"GlueBlock", [](TapeBuilder& b) { b.glue(); }},
      {"C64ROMTypeDataBlock",
       [](TapeBuilder& b) {
         b.u8(0x16).u32(3).raw({1, 2, 3});
       }},
  };
}

// A tape cut inside the third block, 2 bytes into it (its header) or one byte short of its
// end (its data), holds the two whole blocks and one report of the cut; what sounds is what
// the tape cut after the second block sounds.
TEST(TapeDamage, ACutTapeEndsAtTheCutBlock) {
  const Bytes whole_two = two_blocks().bytes();
  const testing::ReadTape expected = read_bytes(whole_two);
  ASSERT_EQ(expected.report, "");
  ASSERT_EQ(expected.tape.blocks.size(), 2u);
  for (const BlockKind& kind : block_kinds()) {
    TapeBuilder builder = two_blocks();
    kind.add(builder);
    const Bytes& bytes = builder.bytes();
    const std::size_t size = bytes.size() - whole_two.size();
    for (const std::size_t into : {std::size_t{2}, size - 1}) {
      if (into >= size) continue;
      SCOPED_TRACE(fmt::format("{} cut {} bytes into its {}", kind.name, into, size));
      const testing::ReadTape cut = read_bytes(std::span(bytes).first(whole_two.size() + into));
      EXPECT_EQ(texts(cut.tape), texts(expected.tape));
      const std::vector<std::string> lines = testing::failure_lines(cut.report);
      ASSERT_EQ(lines.size(), 1u) << cut.report;
      const std::string prefix = fmt::format(
          "Failed to parse {} after block 2: the file ends {} bytes into block 3", kind.name, into);
      EXPECT_EQ(lines[0].substr(0, prefix.size()), prefix);
      if (into == size - 1) {
        EXPECT_EQ(lines[0], kind.length_is_last
                                ? prefix + ", before its length"
                                : fmt::format("{}, which declares {}", prefix, size));
      }
    }
  }
}

// Bytes after the last block that form no block: one report with where they start and how
// many they are; none of them is listed.
TEST(TapeDamage, TrailingTextIsOneReportAndNoBlock) {
  const Bytes whole = two_blocks().bytes();
  struct Case {
    const char* name;
    std::string trailing;
  };
  const Case cases[] = {
      {"text", "File downloaded from * * * CPC - P O W E R * * *"},
      {"one unlisted byte", "\x01"},
      {"an unlisted identifier and a short length", std::string("\x4B\x00\x01", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ReadTape read = read_bytes(TapeBuilder().raw(whole).text(c.trailing).bytes());
    EXPECT_EQ(texts(read.tape), texts(read_bytes(whole).tape));
    const std::string what =
        c.trailing.size() == 1
            ? fmt::format("1 byte at byte {} forms no block", whole.size())
            : fmt::format("{} bytes from byte {} form no block", c.trailing.size(), whole.size());
    EXPECT_EQ(testing::failure_lines(read.report),
              std::vector<std::string>{"Failed to parse trailing bytes after block 2: " + what});
  }
}

// A block whose length is right but whose inside is wrong is left out whole: reading goes on
// after its declared end, and nothing of its bytes is read as blocks. Counts and lengths inside
// it that run past its end make it wrong; they never take bytes of the blocks after it.
TEST(TapeDamage, AWrongInsideIsLeftOutAndReadingGoesOnAfterIt) {
  struct Case {
    const char* name;
    Bytes block;
    const char* failure;
  };
  const Case cases[] = {
      // 200 entries declared in 7 bytes: the entries would run into the pause after it.
      {"archive info counting past its length",
       {0x32, 0x07, 0x00, 200, 0x00, 0x04, 'T', 'a', 'p', 'e'},
       "Failed to parse ArchiveInfo after block 2: "},
      // The entry's text is 20 bytes in a block of 6.
      {"select entry longer than its block",
       {0x28, 0x06, 0x00, 0x01, 0x01, 0x00, 20, 'P', 'a'},
       "Failed to parse SelectBlock after block 2: "},
      // The glue block's text is not "XTape!".
      {"glue block without its text",
       {0x5A, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 1, 20},
       "Failed to parse GlueBlock after block 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = two_blocks().raw(c.block).pause(300).bytes();
    const testing::ReadTape read = read_bytes(bytes);
    const std::vector<std::string> lines = testing::failure_lines(read.report);
    ASSERT_EQ(lines.size(), 1u) << read.report;
    EXPECT_EQ(lines[0].substr(0, std::string_view(c.failure).size()), c.failure);
    std::vector<std::string> want = texts(read_bytes(two_blocks().bytes()).tape);
    want.push_back("PauseOrStopTapeCommand: pause 300ms");
    EXPECT_EQ(texts(read.tape), want);
  }
}

// A block whose length is wrong but whose own counts read whole is read by its counts when
// nothing reads at its declared end and a block follows where the counts end (some tools
// wrote an archive's length one byte short); otherwise it is left out as any wrong inside.
TEST(TapeDamage, ALengthOneShortIsReadByTheBlocksCounts) {
  // One entry, "Tape", in 7 bytes declared as 6: its last byte, 'e', is no block.
  const Bytes short_archive = {0x32, 0x06, 0x00, 1, 0x00, 0x04, 'T', 'a', 'p', 'e'};
  struct Case {
    const char* name;
    Bytes after;
    std::vector<std::string> blocks;  // after the first two
    const char* failure;
  };
  const Case cases[] = {
      {"a block follows the counts' end",
       TapeBuilder().pause(300).bytes(),
       {"ArchiveInfo: 1 entries", "PauseOrStopTapeCommand: pause 300ms"},
       "Failed to parse ArchiveInfo after block 2: it declares 9 bytes but its own counts take "
       "10: read by its counts"},
      {"the file ends at the counts' end",
       {},
       {"ArchiveInfo: 1 entries"},
       "Failed to parse "
       "ArchiveInfo after block 2: it declares 9 bytes but its own counts take 10: read by its "
       "counts"},
      // Neither end goes on as a tape: the block is left out and the rest is no block.
      {"junk after the counts' end",
       {0xEE, 0xEE},
       {},
       "Failed to parse ArchiveInfo after block 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes block = short_archive;
    block.insert(block.end(), c.after.begin(), c.after.end());
    const testing::ReadTape read = read_bytes(two_blocks().raw(block).bytes());
    const std::vector<std::string> lines = testing::failure_lines(read.report);
    ASSERT_GE(lines.size(), 1u) << read.report;
    EXPECT_TRUE(lines[0].starts_with(c.failure)) << lines[0];
    std::vector<std::string> want = texts(read_bytes(two_blocks().bytes()).tape);
    want.insert(want.end(), c.blocks.begin(), c.blocks.end());
    EXPECT_EQ(texts(read.tape), want);
  }
}

// A TAP file cut inside a block ends there, with the same report as a TZX file; a file named
// .tap that holds no block is refused.
TEST(TapeDamage, ACutTapFileEndsAtTheCutBlock) {
  const Bytes first = testing::spectrum_block(0x00, Bytes(17, 0x20));
  const Bytes second = testing::spectrum_block(0xFF, Bytes(300, 0x55));
  const Bytes bytes = TapeBuilder().tap_block(first).tap_block(second).bytes();
  const std::size_t whole = first.size() + 2;
  const testing::ReadTape cut = read_bytes(std::span(bytes).first(whole + 100), ".tap");
  EXPECT_EQ(texts(cut.tape), texts(read_bytes(std::span(bytes).first(whole), ".tap").tape));
  EXPECT_EQ(testing::failure_lines(cut.report),
            std::vector<std::string>{fmt::format(
                "Failed to parse TAP block after block 1: the file ends 100 bytes into block 2, "
                "which declares {}",
                second.size() + 2)});
}

// The real cases: a tape cut in half and a tape with a text after its last block list exactly
// the blocks before the damage, with one report, and convert writes the WAV of the file cut
// at the end of its last whole block.
TEST(TapeDamage, RealTapesSoundAsCutAtTheirLastWholeBlock) {
  struct Case {
    const char* name;
    bool extended;
    std::size_t keep;       // bytes of the file the damaged tape keeps; 0 for all
    std::size_t whole_end;  // where the last whole block ends; 0 for the file's size less 76
    std::size_t blocks;
    const char* failure;
  };
  const Case cases[] = {
      // The header, then archive info (139 bytes), two standard blocks (24 and 327): 500.
      {"rana_rama.tzx", false, 26000, 500, 3,
       "Failed to parse TurboSpeedDataBlock after block 3: the file ends 25500 bytes into block "
       "4, which declares 52203"},
      // "File downloaded from * * * C P C - P O W E R * * * 2014-09-27 16:38:15 * * *".
      {"knight_force.cdt", true, 0, 0, 75,
       "Failed to parse trailing bytes after block 75: 76 bytes from byte 281107 form no block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path =
        c.extended ? testing::extended_tape(c.name) : testing::shared_tape(c.name);
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no real tapes";
    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string suffix = path.extension().string();
    const auto damaged =
        TapeBuilder().raw(std::span(file).first(c.keep ? c.keep : file.size())).write(suffix);
    const auto whole = TapeBuilder()
                           .raw(std::span(file).first(c.whole_end ? c.whole_end : file.size() - 76))
                           .write(suffix);

    const testing::ReadTape read = testing::read_tape(damaged.path());
    const testing::ReadTape expected = testing::read_tape(whole.path());
    EXPECT_EQ(expected.report, "");
    EXPECT_EQ(testing::failure_lines(read.report), std::vector<std::string>{c.failure});
    EXPECT_EQ(read.tape.blocks.size(), c.blocks);
    EXPECT_EQ(texts(read.tape), texts(expected.tape));

    const std::string damaged_wav = damaged.string() + ".wav";
    const std::string whole_wav = whole.string() + ".wav";
    EXPECT_EQ(testing::run_zarvel({"convert", "-o", damaged_wav, damaged.string()}).status, 0);
    EXPECT_EQ(testing::run_zarvel({"convert", "-o", whole_wav, whole.string()}).status, 0);
    std::ifstream a(damaged_wav, std::ios::binary);
    std::ifstream b(whole_wav, std::ios::binary);
    const std::string damaged_bytes{std::istreambuf_iterator<char>(a), {}};
    const std::string whole_bytes{std::istreambuf_iterator<char>(b), {}};
    EXPECT_GT(whole_bytes.size(), 44u);
    EXPECT_TRUE(damaged_bytes == whole_bytes) << "the WAVs differ";
    std::filesystem::remove(damaged_wav);
    std::filesystem::remove(whole_wav);
  }
}

// What holds no tape at all is refused with status 1, and no WAV is written: a file in no
// tape format with "File not in TZX format: ...", a file of which no block could be read with
// its failures and then the refusal naming it.
TEST(TapeDamage, AFileOfNoBlockIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* suffix;
    const char* first_line;
    bool read_no_block;  // the refusal names the file after the failures
  };
  const std::string text = "Just some text\nthat is not a tape at all\n";
  const Case cases[] = {
      {"text named .tap", Bytes(text.begin(), text.end()), ".tap", "Failed to parse TAP block",
       true},
      {"PNG named .tap",
       {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D},
       ".tap",
       "Failed to parse TAP block",
       true},
      {"empty file named .tap", {}, ".tap", "File not in TZX format: ", false},
      {"text named .tzx", Bytes(text.begin(), text.end()), ".tzx",
       "File not in TZX format: ", false},
      {"TZX header and one unlisted byte", TapeBuilder().header().u8(0xFF).bytes(), ".tzx",
       "Failed to parse trailing bytes after block 0", true},
      {"TZX of one block wrong inside",
       TapeBuilder().header().raw({0x32, 0x04, 0x00, 9, 0x00, 0x09, 'x'}).bytes(), ".tzx",
       "Failed to parse ArchiveInfo after block 0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tape = TapeBuilder().raw(c.bytes).write(c.suffix);
    const std::string wav = tape.string() + ".wav";
    const testing::RunResult run = testing::run_zarvel({"convert", "-o", wav, tape.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.substr(0, std::string_view(c.first_line).size()), c.first_line) << run.err;
    const std::string refusal = fmt::format("No block of {} could be read", tape.string());
    EXPECT_EQ(run.err.find(refusal) != std::string::npos, c.read_no_block) << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
  }
  // The real ones: an archive info whose length is right and whose entries run past it, and
  // a header followed by one byte.
  for (const char* name : {"lsp_invalid_archiveinfo.tzx", "lsp_invalid.tzx"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = testing::shared_tape(name);
    if (path.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no real tapes";
    const testing::ScopedTempDir dir;
    const std::string wav = (dir.path() / "out.wav").string();
    const testing::RunResult run = testing::run_zarvel({"convert", "-o", wav, path.string()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(testing::failure_lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(fmt::format("No block of {} could be read", path.string())),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
  }
}

}  // namespace
}  // namespace zarvel
