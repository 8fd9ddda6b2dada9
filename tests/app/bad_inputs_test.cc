// The catalogue of bad inputs, run end to end against the built binary: each row is a
// situation, the command line, the exact message and exit status expected, and what must
// still be true afterwards. Damaged real tapes (cut short, bytes flipped with a fixed seed)
// are rows too: the program never dies of a signal and still lists every block before the
// damage.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cpc/cpc.h"
#include "record/byte_enum.h"
#include "record/tape_reader.h"
#include "support/cpc_record_builder.h"
#include "support/folder.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "tape/blocks/block.h"
#include "tape/blocks/block_table.h"
#include "tape/header.h"
#include "wav/wav_writer.h"

namespace zarvel {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::folder_entries;
using testing::RunOptions;
using testing::RunResult;
using testing::TapeBuilder;

// Bounds for a tape of a million blocks, generous for a loaded machine and sanitizer builds
// (measured: 2 to 3 seconds and 56 MB, against 5 MB for a tape without blocks).
constexpr double kSecondsForAMillionBlocks = 60;
// The sanitizers' runtimes make every allocation and formatted report several times dearer.
double seconds_for_a_million_blocks() {
  // A build with sanitizers gets three times the bound, 180 seconds instead of 60. This also
  // serves rows with far fewer blocks, where it only has to catch a run that grows out of hand.
  return testing::sanitized_build() ? 3 * kSecondsForAMillionBlocks : kSecondsForAMillionBlocks;
}
// In kilobytes, the unit of `max_rss_kb`: 256 << 10 is 262144 KB, which is 256 MiB.
constexpr long kKilobytesForAMillionBlocks = 256L << 10;

// Peak memory is checked only without sanitizers, whose runtimes hold freed memory back.
void expect_memory_below(const RunResult& result, long kilobytes) {
  // In a sanitized build the limit is not looked at, so a growth in memory shows up only in a
  // plain build.
  if (!testing::sanitized_build()) {
    EXPECT_LT(result.max_rss_kb, kilobytes);
  }
}

// An expected text: exactly this, starting with this, or anything.
struct Text {
  // The default is Any, so a `Text` left out of a row accepts whatever the program prints. A row
  // that wants silence has to say `exact("")`.
  enum class How { Exact, Prefix, Any } how = How::Any;
  std::string text;
};
// The two makers keep the rows short. Exact compares every byte, the final newline included;
// prefix suits texts whose tail depends on the system or on the damage.
Text exact(std::string text) { return {Text::How::Exact, std::move(text)}; }
Text prefix(std::string text) { return {Text::How::Prefix, std::move(text)}; }
const Text kAnything{};

// `what` names the stream in the failure message, since one row checks standard error and standard
// output with the same function. Any checks nothing at all.
void expect_text(const char* what, const std::string& actual, const Text& expected) {
  switch (expected.how) {
    case Text::How::Exact:
      EXPECT_EQ(actual, expected.text) << what;
      break;
    case Text::How::Prefix:
      // Only the first 400 bytes of the actual text are shown, because a listing in this catalogue
      // can run to a million lines.
      EXPECT_TRUE(actual.starts_with(expected.text))
          << what << " starts with [" << expected.text << "]: [" << actual.substr(0, 400) << "]";
      break;
    case Text::How::Any:
      break;
  }
}

// How the program is run: directly, or with standard output piped into `head -1` (a line of
// text) or `head -c 1000` (a WAV's first bytes).
enum class Via { Direct, PipeIntoHead, PipeIntoHeadBytes };

// A row's status when its `after` checks the status itself.
constexpr int kAnyStatus = -1;

// Rows are written with designated initializers, so their members must be named in the order
// declared here. `status` has no default of its own: a row that leaves it out expects 0. The rows
// are built first and run later, so whatever `after` captures by reference must live until the
// loop at the end of the test.
struct Row {
  std::string situation;
  std::vector<std::string> args;
  int status;
  Text err;
  Text out;
  // What must still be true after the run; may be empty.
  std::function<void(const RunResult&)> after = nullptr;
  RunOptions options = {};
  Via via = Via::Direct;
};

// A file that cannot be opened reads as empty bytes, not as an error, so a caller that needs the
// file to exist must check the size, as `expect_complete_wav` does.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file is replaced. The bytes are written in binary mode, so no newline translation
// can alter a tape.
void write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Gives one text per block, in the order listed. "Block   1/  1: PureTone: 2168*3" becomes
// "PureTone: 2168*3": the cut is at the first ": ", the one that closes the numbering, so later
// colons stay in the text. Lines that do not begin with "Block " are passed over, which leaves out
// the file name and header lines.
std::vector<std::string> block_lines(const std::string& listing) {
  std::vector<std::string> texts;
  std::size_t start = 0;
  // A line counts only once its newline is found, so an unfinished last line is dropped.
  for (std::size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = listing.substr(start, end - start);
    // "Block   n/  N: text": the text without the numbering, which changes with N.
    if (line.starts_with("Block ")) texts.push_back(line.substr(line.find(": ") + 2));
  }
  return texts;
}

// Where each block of the tape in `path` ends, as the reader goes (failed blocks skipped).
std::vector<std::uint64_t> block_ends(const fs::path& path) {
  // The positions are byte offsets just past each block, counted from the start of the file and
  // rising, which the binary search in `add_damaged_tape_rows` depends on. A tape whose header
  // does not read has no ends.
  TapeReader reader(FilePtr(std::fopen(path.c_str(), "rb")));
  std::vector<std::uint64_t> ends;
  if (!read_Header(reader)) return ends;
  // The walk stops when there is no further id byte to read. A block that fails adds no end, and
  // the walk goes on from where the reader then stands.
  for (;;) {
    auto id = reader.read_u8();
    if (!id) break;
    if (read_block(*id, reader)) ends.push_back(reader.position());
  }
  return ends;
}

// The WAV's header agrees with its size: a complete file.
void expect_complete_wav(const fs::path& path) {
  // The header of such a file takes 44 bytes, with the size of everything after the first 8 bytes
  // at offset 4 and the size of the sample data at offset 40, both little-endian. A file without
  // samples therefore holds 36 and 0. The size is asserted first, as the reads below would
  // otherwise run past a short file.
  const Bytes wav = read_file(path);
  ASSERT_GE(wav.size(), 44u) << path;
  auto u32_at = [&](std::size_t at) {
    return static_cast<std::uint32_t>(wav[at] | wav[at + 1] << 8 | wav[at + 2] << 16 |
                                      static_cast<std::uint32_t>(wav[at + 3]) << 24);
  };
  EXPECT_EQ(u32_at(4), wav.size() - 8) << path;
  EXPECT_EQ(u32_at(40), wav.size() - 44) << path;
}

// Tapes cut short and with flipped bytes: the listing keeps every block that ends before the
// damage (a cut tape exactly those), and convert still writes a complete file; a tape left
// without a block that reads is refused, and no file is written.
void add_damaged_tape_rows(std::vector<Row>& rows, const fs::path& original, const fs::path& dir,
                           std::mt19937& random) {
  // The cuts below run from 11 bytes, one past the 10-byte header, to one byte less than the tape.
  // A tape of 11 bytes or fewer leaves no room for that, and `bytes.size() - 12` would wrap round.
  const Bytes bytes = read_file(original);
  if (bytes.size() <= 11) return;
  const std::vector<std::uint64_t> ends = block_ends(original);
  const std::string name = original.filename().string();
  // The undamaged tape is listed by the program itself, once, when the rows are built. These texts
  // are what the damaged copies are compared with, so entry i here must belong to the block whose
  // end is `ends[i]`.
  const RunResult whole = testing::run_zarvel({"inspect", original.string()});
  const std::vector<std::string> texts = block_lines(whole.out);

  // Writes one damaged tape and adds two rows for it, inspect and convert. `damage_at` is the cut
  // size or the offset of the first changed byte. The file names carry the number of rows so far,
  // which grows with each call, so no two tapes share a name. The rows run long after this call
  // returns, so their checks capture by value.
  auto add = [&](const std::string& what, const Bytes& damaged, std::uint64_t damage_at, bool cut) {
    const fs::path tape = dir / fmt::format("{}.{}.tzx", name, rows.size());
    write_file(tape, damaged);
    // A damaged original lists fewer blocks than the walk above finds.
    const auto intact = std::min(
        texts.size(), static_cast<std::size_t>(
                          std::upper_bound(ends.begin(), ends.end(), damage_at) - ends.begin()));
    // `intact` counts the ends at or below the damage. With blocks ending at 15, 20 and 25, damage
    // at 20 leaves two: a cut to 20 bytes holds both whole, and a changed byte at offset 20
    // already belongs to the third.
    const std::vector<std::string> before(texts.begin(),
                                          texts.begin() + static_cast<std::ptrdiff_t>(intact));
    // The bytes after the header of a cut tape without one whole block read as no block.
    const bool refused = cut && intact == 0;
    // The program names the tape as it was given on the command line, so the full path is part of
    // the text.
    const std::string refusal = fmt::format("No block of {} could be read", tape.string());
    // Flipped bytes before the first whole block may or may not leave a block that reads.
    const bool either = !cut && intact == 0;
    // The refusal is searched for, not compared, since reports about the unreadable blocks may
    // stand before it on standard error.
    auto check_refusal = [refusal](const RunResult& result) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err.substr(0, 2000);
      EXPECT_EQ(result.out, "");
    };
    // Three outcomes are possible: a listing with status 0, a certain refusal with status 1, or
    // either of them. In the last case the row itself expects nothing, and `after` decides from
    // the status which set of checks applies.
    rows.push_back({.situation = fmt::format("{} {}: inspect", name, what),
                    .args = {"inspect", tape.string()},
                    .status = either    ? kAnyStatus
                              : refused ? 1
                                        : 0,
                    .err = kAnything,
                    .out = either    ? kAnything
                           : refused ? exact("")
                                     : prefix("TZX file: " + tape.string() + "\n"),
                    .after = [before, cut, either, check_refusal](const RunResult& result) {
                      // Reached only when the status was left open; a zero status there falls
                      // through to the listing checks, which then compare against an empty
                      // `before`.
                      if (either && result.status != 0) return check_refusal(result);
                      std::vector<std::string> listed = block_lines(result.out);
                      // A cut adds nothing to the tape, so an extra block in the listing is as
                      // wrong as a lost one.
                      if (cut) {
                        EXPECT_EQ(listed, before);
                        return;
                      }
                      // Changed bytes may still form blocks after the damage, so more lines than
                      // `before` are fine. The assertion comes first so that `resize` can only
                      // shorten the list and never pad it with empty texts.
                      ASSERT_GE(listed.size(), before.size());
                      listed.resize(before.size());
                      EXPECT_EQ(listed, before);
                    }});
    // One row has been added since the tape was named, so the number here is one higher than the
    // tape's.
    const fs::path wav = dir / fmt::format("{}.{}.wav", name, rows.size());
    rows.push_back({.situation = fmt::format("{} {}: convert", name, what),
                    .args = {"convert", "-s", "8000", "-o", wav.string(), tape.string()},
                    .status = either    ? kAnyStatus
                              : refused ? 1
                                        : 0,
                    .err = kAnything,
                    .out = exact(""),
                    .after = [wav, either, check_refusal](const RunResult& result) {
                      // With an open status, a failure must be the refusal and no other. In every
                      // case of failure the output file must be absent, half-written ones
                      // included.
                      if (result.status != 0 && either) check_refusal(result);
                      if (result.status != 0) {
                        EXPECT_FALSE(fs::exists(wav));
                        return;
                      }
                      expect_complete_wav(wav);
                      // Removed at once, so the converted copies do not pile up in the scratch
                      // folder while the remaining rows run.
                      fs::remove(wav);
                    }});
  };

  constexpr int kCuts = 6;
  // Both ends are included, so there are seven cuts.
  for (int i = 0; i <= kCuts; ++i) {
    // The product is formed before the division, which spreads the cuts evenly and lands the last
    // one exactly on size - 1. For a tape of 72 bytes the sizes are 11, 21, 31 and so on up to 71.
    const std::size_t size = 11 + (bytes.size() - 12) * static_cast<std::size_t>(i) / kCuts;
    add(fmt::format("cut to {} bytes", size), Bytes(bytes.begin(), bytes.begin() + size), size,
        true);
  }
  // Offsets start at 10, so the header stays whole and the damage falls on the blocks. A mask of 0
  // is left out because XOR with it would change nothing.
  std::uniform_int_distribution<std::size_t> position(10, bytes.size() - 1);
  std::uniform_int_distribution<int> mask(1, 255);
  for (int i = 0; i < 2; ++i) {
    Bytes damaged = bytes;
    std::size_t first = bytes.size();
    // The four offsets may coincide, and two masks may even undo each other. The row still holds,
    // since it only demands the blocks before `first`, the lowest offset drawn.
    for (int flip = 0; flip < 4; ++flip) {
      const std::size_t at = position(random);
      damaged[at] ^= static_cast<std::uint8_t>(mask(random));
      first = std::min(first, at);
    }
    add(fmt::format("with bytes flipped from {}", first), damaged, first, false);
  }
}

// `zarvel ARGS...` with its standard output piped into `head HEAD_OPTION`.
RunResult run_into_head(const std::vector<std::string>& args, const fs::path& dir,
                        const std::string& head_option) {
  // Both files are overwritten by each run, so they must be read back before the next one starts.
  const fs::path out = dir / "head.out", err = dir / "head.err";
  // `std::system` hands the line to sh, while PIPESTATUS belongs to bash, hence the inner shell.
  // There `$0` is the program, `$1` the error file, `$2` the output file, and the program's own
  // arguments begin at 3. The exit status passed on is that of the first command in the pipe, not
  // that of head. Doubled braces are fmt's way of writing single ones.
  std::string command = fmt::format(
      "bash -c '\"$0\" \"${{@:3}}\" 2>\"$1\" | head {} >\"$2\"; exit ${{PIPESTATUS[0]}}' '{}' '{}' "
      "'{}'",
      head_option, ZARVEL_BINARY, err.string(), out.string());
  // Each argument is wrapped in single quotes, so it may hold spaces but must not hold a single
  // quote itself.
  for (const std::string& arg : args) command += " '" + arg + "'";
  const int status = std::system(command.c_str());
  RunResult result;
  // bash reports a command killed by a signal as 128 plus the signal's number, so a death by
  // SIGPIPE would show as 141 and fail a row that expects 1. Time and memory are not measured on
  // this path, so such a row must not check them.
  result.status = WEXITSTATUS(status);
  const Bytes o = read_file(out), e = read_file(err);
  result.out.assign(o.begin(), o.end());
  result.err.assign(e.begin(), e.end());
  return result;
}

TEST(BadInputs, Catalogue) {
  const testing::ScopedTempDir scratch;
  const fs::path dir = scratch.path();
  // Writes a tape into the scratch folder and gives its path as the command line needs it. The
  // same name twice would replace the earlier tape.
  auto tape = [&](const std::string& name, const Bytes& bytes) {
    write_file(dir / name, bytes);
    return (dir / name).string();
  };
  // The check keeps the path in its own capture, because the argument is gone by the time the row
  // runs. "empty.tzx" is checked as "empty.wav" in the same folder, where convert writes when no
  // -o is given.
  auto no_wav_beside = [&](const std::string& tape_path) {
    return [wav = fs::path(tape_path).replace_extension("wav")](const RunResult&) {
      EXPECT_FALSE(fs::exists(wav)) << wav;
    };
  };

  const std::string empty = tape("empty.tzx", {});
  const std::string short_file = tape("short.tzx", {'Z', 'X', 'T', 'a', 'p', 'e', '!'});
  // Only the seventh byte differs from a real tape: '?' where '!' belongs, the 63 in the list of
  // bytes that the message prints. A good block follows, so the refusal can only come from the
  // magic.
  const std::string wrong_magic = tape(
      "magic.tzx", TapeBuilder().text("ZXTape?").raw({0x1A, 1, 20}).pure_tone(2168, 3).bytes());
  const std::string no_minor =
      tape("no_minor.tzx", TapeBuilder().text("ZXTape!").raw({0x1A, 1}).bytes());
  const std::string header_only = tape("header_only.tzx", TapeBuilder().header().bytes());
  // Every kind of length that can claim more than the file, each after a good block in a tape
  // of its own: a 4 GiB one, then the others.
  struct HugeLength {
    const char* block;  // as the failure names it
    std::string tape;
  };
  std::vector<HugeLength> huge_lengths;
  // The tone before the huge block lets each row show that the blocks ahead of the damage are
  // still listed. The file number is taken before the entry is added, so it matches the entry's
  // index.
  auto add_huge = [&](const char* block, const TapeBuilder& bytes) {
    huge_lengths.push_back(
        {block, tape(fmt::format("huge_{}.tzx", huge_lengths.size()),
                     TapeBuilder().header().pure_tone(2168, 3).raw(bytes.bytes()).bytes())});
  };
  // This one must stay first: the convert row further down takes `huge_lengths[0]` and expects its
  // exact byte counts.
  add_huge("CSWRecording", TapeBuilder().u8(0x18).u32(0xFFFFFFFF).raw({0xFF, 0xFF}));
  add_huge("CustomInfoBlock", TapeBuilder().u8(0x35).raw(Bytes(16, 0xFF)).u32(0xFFFFFFFF));
  add_huge("TurboSpeedDataBlock", TapeBuilder().u8(0x11).raw(Bytes(15, 0xFF)).u24(0xFFFFFF));
  add_huge("DirectRecording", TapeBuilder().u8(0x15).raw(Bytes(5, 0xFF)).u24(0xFFFFFF));
  add_huge("SnapshotBlock", TapeBuilder().u8(0x40).u8(0xFF).u24(0xFFFFFF));
  const std::string missing = (dir / "missing.tzx").string();
  // Each row that converts this tape is expected to fail, so "good.wav" must never appear, and
  // several rows check that. A row that converts successfully needs a tape of its own, as
  // `batch_good` is.
  const std::string good = tape("good.tzx", TapeBuilder().header().pure_tone(2168, 3).bytes());
  fs::create_directory(dir / "folder.tzx");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before any row runs.
  std::ofstream(dir / "precious.wav") << "precious";
  // Every block that carries tape text, each text trying to act on the terminal.
  const std::string escapes =
      "\x1b[2J\x1b]0;title\x07\x9b"
      "31m\r\b\x7f\x1b";
  CPCHeader cpc_header{};
  // The control bytes also go through the CPC header's file name, which is a different way into
  // the listing from the text blocks.
  cpc_header.filename = testing::cpc_filename(escapes);
  const Bytes cpc_record = testing::make_cpc_record(0x2C, testing::cpc_header_segment(cpc_header));
  const std::string hostile =
      tape("hostile.tzx", TapeBuilder()
                              .header()
                              .text_description(escapes)
                              .message(3, escapes)
                              .group_start(escapes)
                              .select_block({{1, escapes}})
                              .archive_info({{0x00, escapes}, {0xFF, escapes}})
                              .custom_info(escapes, Bytes{1, 2})
                              .raw({0x49, static_cast<std::uint8_t>(escapes.size()), 0, 0, 0})
                              .text(escapes)
                              .turbo(2000, 600, 600, 700, 1400, 10, 8, 0, cpc_record)
                              .bytes());

  std::vector<Row> rows = {
      {.situation = "empty file, convert",
       .args = {"convert", empty},
       .status = 1,
       .err = exact("File not in TZX format: failed to fill whole buffer\n"),
       .out = exact(""),
       .after = no_wav_beside(empty)},
      {.situation = "fewer than 8 bytes, convert",
       .args = {"convert", short_file},
       .status = 1,
       .err = exact("File not in TZX format: failed to fill whole buffer\n"),
       .out = exact(""),
       .after = no_wav_beside(short_file)},
      {.situation = "wrong magic, convert",
       .args = {"convert", wrong_magic},
       .status = 1,
       .err =
           exact("File not in TZX format: bad magic at 0x0: [90, 88, 84, 97, 112, 101, 63, 26]\n"),
       .out = exact(""),
       .after = no_wav_beside(wrong_magic)},
      {.situation = "magic and major without minor",
       .args = {"inspect", no_minor},
       .status = 1,
       .err = exact("File not in TZX format: failed to fill whole buffer (while parsing field "
                    "'minor' in Header)\n"),
       .out = exact("")},
      {.situation = "header only, inspect",
       .args = {"inspect", "-w", header_only},
       .status = 0,
       .err = exact(""),
       .out = exact(fmt::format("TZX file: {}\nPlatform:  ZXSpectrum\nHeader:   TZX version 1.20\n",
                                header_only))},
      {.situation = "header only, convert",
       .args = {"convert", header_only},
       .status = 0,
       .err = exact(""),
       .out = exact(""),
       .after =
           [&](const RunResult&) {
             // A tape without blocks still gives a WAV: the 44-byte header and no samples.
             EXPECT_EQ(fs::file_size(dir / "header_only.wav"), 44u);
             // Must go before the rows with several tapes run, since `precious_kept` requires that
             // no "header_only.wav" exists.
             fs::remove(dir / "header_only.wav");
           }},
      {.situation = "a folder as the tape",
       .args = {"inspect", (dir / "folder.tzx").string()},
       .status = 1,
       .err =
           exact(fmt::format("Couldn't open {}: Is a directory\n", (dir / "folder.tzx").string())),
       .out = exact("")},
      {.situation = "a missing tape",
       .args = {"convert", missing},
       .status = 1,
       .err = exact(fmt::format("Couldn't open {}: No such file or directory\n", missing)),
       .out = exact(""),
       .after = no_wav_beside(missing)},
      // Root reads a file whatever its mode, so the unreadable tape is one that opens but
      // whose every read fails: the process's own memory at offset 0.
      {.situation = "a tape whose reads fail",
       .args = {"inspect", "/proc/self/mem"},
       .status = 1,
       .err = exact("File not in TZX format: Input/output error\n"),
       .out = exact("")},
      {.situation = "a bad tape and an existing output file",
       .args = {"convert", "-o", (dir / "precious.wav").string(), empty},
       .status = 1,
       .err = prefix("File not in TZX format: "),
       .out = exact(""),
       .after =
           [&](const RunResult&) {
             const Bytes kept = read_file(dir / "precious.wav");
             EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
           }},
      {.situation = "tape texts holding escape sequences",
       .args = {"inspect", "-w", hostile},
       .status = 0,
       .err = exact(""),
       .out = prefix("TZX file: "),
       .after =
           [](const RunResult& result) {
             // The cast matters where char is signed: a byte such as 0x9B would be negative there
             // and count as below 0x20. Newline is let through because it ends the listing's own
             // lines.
             for (const char c : result.out) {
               const auto byte = static_cast<unsigned char>(c);
               EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F)
                   << "control byte " << static_cast<int>(byte) << " in\n"
                   << result.out;
             }
             // Eight blocks were built, from the text description to the turbo block. Finding
             // exactly eight block lines shows that none of the texts swallowed a line or forged
             // one. The search after it proves that the CPC record was recognised, so its file
             // name really was printed.
             EXPECT_EQ(block_lines(result.out).size(), 8u) << result.out;
             EXPECT_NE(result.out.find("CPCHeader: "), std::string::npos) << result.out;
           }},
  };

  TapeBuilder many;
  many.header();
  // Five thousand lines of about 30 bytes or more come to at least 150000 bytes, more than the 64
  // KiB a Linux pipe holds by default. The program is therefore still writing when head leaves.
  for (int i = 0; i < 5000; ++i) many.pure_tone(2168, 3);
  const std::string many_blocks = tape("many.tzx", many.bytes());
  rows.push_back({.situation = "inspect piped into head -1 (the pipe closes early)",
                  .args = {"inspect", "-w", many_blocks},
                  .status = 1,  // a closed pipe ends the listing quietly: no message, no signal
                  .err = exact(""),
                  .out = exact(fmt::format("TZX file: {}\n", many_blocks)),
                  .via = Via::PipeIntoHead});

  const std::string long_tone =
      tape("long_tone.tzx", TapeBuilder().header().pure_tone(2168, 30000).bytes());
  // Output to "-" must not leave a file beside the tape either, even when the run is broken off.
  rows.push_back({.situation = "convert -o - piped into head -c 1000 (the pipe closes early)",
                  .args = {"convert", "-o", "-", long_tone},
                  .status = 1,  // quietly, as inspect does
                  .err = exact(""),
                  .out = kAnything,
                  .after = no_wav_beside(long_tone),
                  .via = Via::PipeIntoHeadBytes});
  // Standard output stays empty: the tape is refused before a WAV header is written to a stream
  // that cannot take it back.
  rows.push_back({.situation = "convert -o - of a file that is no tape",
                  .args = {"convert", "-o", "-", empty},
                  .status = 1,
                  .err = exact("File not in TZX format: failed to fill whole buffer\n"),
                  .out = exact("")});
  // The pause lasts 65535 ms, which at 40000000 samples per second makes 2621400000 samples. The
  // refusal has to come before the first byte of output.
  rows.push_back({.situation = "convert -o - of a signal longer than a WAV file can hold",
                  .args = {"convert", "-s", "40000000", "-o", "-",
                           tape("long_pause.tzx", TapeBuilder().header().pause(65535).bytes())},
                  .status = 1,
                  .err = exact(fmt::format("Cannot write output wav file: the signal is longer "
                                           "than a WAV file can hold ({} samples)\n",
                                           kMaxWavSamples)),
                  .out = exact("")});
  const std::pair<const char*, std::vector<const char*>> bad_values[] = {
      {"--volume", {"0", "101", "-1", "50%", ""}}, {"--jobs", {"0", "-1", "two", ""}}};
  // Each value gets a row of its own, nine in all, the empty string among them. Status 2 marks a
  // command line that is refused as it stands, against 1 for a run that fails; the tape given is a
  // good one, so only the option can be at fault.
  for (const auto& [option, values] : bad_values) {
    for (const char* value : values) {
      rows.push_back({.situation = fmt::format("{} {}", option, value),
                      .args = {"convert", option, value, good},
                      .status = 2,
                      .err = prefix(fmt::format("{}: ", option)),
                      .out = exact(""),
                      .after = no_wav_beside(good)});
    }
  }
  // Several tapes: the output must be a folder (or left out), checked before any tape is read.
  const std::string precious = (dir / "precious.wav").string();
  // Captures by reference, which works because the rows run inside this same test while the paths
  // are alive. Neither tape may be converted, not even into its own folder as if -o had been left
  // out.
  const auto precious_kept = [&](const RunResult&) {
    EXPECT_EQ(read_file(precious), Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
    EXPECT_FALSE(fs::exists(fs::path(good).replace_extension("wav")));
    EXPECT_FALSE(fs::exists(fs::path(header_only).replace_extension("wav")));
  };
  rows.push_back(
      {.situation = "several tapes, -o one file",
       .args = {"convert", "-o", precious, good, header_only},
       .status = 2,
       .err = exact(fmt::format("Cannot write 2 wav files into one file, {}: give -o a folder, "
                                "ending in /, or leave it out\n",
                                precious)),
       .out = exact(""),
       .after = precious_kept});
  rows.push_back({.situation = "several tapes, -o -",
                  .args = {"convert", "-o", "-", good, header_only},
                  .status = 2,
                  .err = exact("Cannot write 2 wav files to standard output: give -o a folder, "
                               "ending in /, or leave it out\n"),
                  .out = exact(""),
                  .after = precious_kept});
  // Both names end in a slash, so they pass as folders on the command line and fail only when
  // opened, hence status 1 and not 2. The second puts the slash after an existing file, which
  // gives a different system error.
  for (const auto& [folder, reason] :
       {std::pair{(dir / "no_such_folder/").string(), "No such file or directory"},
        std::pair{precious + "/", "Not a directory"}}) {
    rows.push_back({.situation = "several tapes, -o a folder that is not there: " + folder,
                    .args = {"convert", "-o", folder, good, header_only},
                    .status = 1,
                    .err = exact(fmt::format("Cannot open output folder {}: {}\n", folder, reason)),
                    .out = exact(""),
                    .after = precious_kept});
  }
  // One at a time, the largest first: the good tape, then the others in the order given.
  const std::string batch_good =
      tape("batch_good.tzx", TapeBuilder().header().pure_tone(2168, 3).bytes());
  // With a single job the messages come in a fixed order, so the whole of standard error can be
  // compared. One failed tape is enough for status 1.
  rows.push_back({.situation = "several tapes, two of them bad",
                  .args = {"convert", "-j", "1", empty, missing, batch_good},
                  .status = 1,
                  .err = exact(fmt::format("{0}: File not in TZX format: failed to fill whole "
                                           "buffer\n{1}: Couldn't open {1}: No such file or "
                                           "directory\n2 of 3 tapes were not converted\n",
                                           empty, missing)),
                  .out = exact(""),
                  .after = [&, batch_good](const RunResult&) {
                    // The good tape is converted although others in the same run fail, and those
                    // leave nothing behind.
                    expect_complete_wav(fs::path(batch_good).replace_extension("wav"));
                    EXPECT_FALSE(fs::exists(fs::path(empty).replace_extension("wav")));
                    EXPECT_FALSE(fs::exists(fs::path(missing).replace_extension("wav")));
                  }});
  rows.push_back({.situation = "inspect --json of tape texts holding escape sequences",
                  .args = {"inspect", "--json", "-w", hostile},
                  .status = 0,
                  .err = exact(""),
                  .out = prefix("{\"file\":"),
                  .after = [](const RunResult& result) {
                    // The whole output has to parse as one JSON document. The parser also rejects
                    // strings that are not valid UTF-8, so a raw 0x9B copied from the tape would
                    // fail here.
                    EXPECT_TRUE(nlohmann::json::accept(result.out)) << result.out;
                    for (const char c : result.out) {
                      const auto byte = static_cast<unsigned char>(c);
                      EXPECT_FALSE((byte < 0x20 && c != '\n') || byte == 0x7F)
                          << "control byte " << static_cast<int>(byte);
                    }
                  }});

  // A million blocks of a few bytes each: memory and time grow no faster than the tape.
  TapeBuilder tiny;
  tiny.header();
  // Four blocks a round, 250000 rounds: one million blocks. A round takes 1 + 3 + 5 + 3 = 12
  // bytes, so the tape is only about 3 MB.
  for (int i = 0; i < 250000; ++i)
    tiny.group_end().pause(1).pure_tone(100, 1).text_description("x");
  const std::string tiny_blocks = tape("tiny.tzx", tiny.bytes());
  rows.push_back({.situation = "1,000,000 tiny blocks, inspect -w",
                  .args = {"inspect", "-w", tiny_blocks},
                  .status = 0,
                  .err = exact(""),
                  .out = prefix(fmt::format("TZX file: {}\n", tiny_blocks)),
                  .after = [](const RunResult& result) {
                    EXPECT_EQ(block_lines(result.out).size(), 1000000u);
                    // Each round ends with the text, so it is the last block listed. Both numbers
                    // have seven digits, so there is no padding between "Block" and the number.
                    EXPECT_NE(result.out.find("\nBlock 1000000/1000000: TextDescription: x\n"),
                              std::string::npos);
                    EXPECT_LT(result.seconds, seconds_for_a_million_blocks());
                    expect_memory_below(result, kKilobytesForAMillionBlocks);
                  }});
  rows.push_back({.situation = "1,000,000 tiny blocks, convert",
                  .args = {"convert", "-o", (dir / "tiny.wav").string(), tiny_blocks},
                  .status = 0,
                  .err = exact(""),
                  .out = exact(""),
                  .after = [&](const RunResult& result) {
                    // By the tape's own lengths the signal lasts about 257 seconds: 250000 pauses
                    // of 1 ms and as many single pulses of 100 T-states.
                    expect_complete_wav(dir / "tiny.wav");
                    EXPECT_LT(result.seconds, seconds_for_a_million_blocks());
                    expect_memory_below(result, kKilobytesForAMillionBlocks);
                  }});
  // A megabyte of bytes that form no block is one report, not one per byte, and a tape of
  // which not one block reads.
  Bytes junk = TapeBuilder().header().bytes();
  // 1 << 20 is 1048576, the count the report must give. The bytes begin right after the 10-byte
  // header, so the report starts at byte 10 and names block 0 as the last one before it.
  junk.resize(junk.size() + (1 << 20), 0xFF);
  const std::string junk_tape = tape("junk.tzx", junk);
  rows.push_back(
      {.situation = "1 MiB of junk after the header",
       .args = {"inspect", junk_tape},
       .status = 1,
       .err = exact(fmt::format("Failed to parse trailing bytes after block 0: 1048576 bytes from "
                                "byte 10 form no block\nNo block of {} could be read\n",
                                junk_tape)),
       .out = exact(""),
       .after = [](const RunResult& result) {
         EXPECT_LT(result.seconds, seconds_for_a_million_blocks());
       }});

  // Play stops before it touches the terminal when the audio output cannot be had.
  std::ofstream(dir / "asound.conf").close();
  // SDL's dummy driver opens without any hardware, so a row using it gets past the search for a
  // device on any machine.
  const std::vector<std::string> dummy_audio = {"SDL_AUDIODRIVER=dummy"};
  rows.push_back({.situation = "play without any audio device",
                  .args = {"play", good},
                  .status = 1,
                  .err = exact("No default audio output device is found.\n"),
                  .out = exact(""),
                  // An ALSA set-up that lists no device at all.
                  .options = {.env = {"SDL_AUDIODRIVER=alsa",
                                      "ALSA_CONFIG_PATH=" + (dir / "asound.conf").string()}}});
  // 0 ms at 8000 samples per second is 0 frames. The dummy driver is needed here, or a machine
  // without sound would stop earlier with the message of the row above.
  rows.push_back({.situation = "play with settings giving 0 frames",
                  .args = {"play", "-s", "8000", "-b", "0", good},
                  .status = 1,
                  .err = exact("Unable to configure audio device: a buffer of 0 ms at 8000 samples "
                               "per second holds no whole frame\n"),
                  .out = exact(""),
                  .options = {.env = dummy_audio}});

  // An unwritable folder: for root, /sys refuses new files whatever the modes say.
  const fs::path locked = geteuid() == 0 ? fs::path("/sys") : dir / "locked";
  // Read and execute stay on so that the check after the run can still list the folder; without
  // write permission no file can be created in it.
  if (geteuid() != 0) {
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  rows.push_back({.situation = "output into an unwritable folder",
                  .args = {"convert", "-o", (locked / "zarvel-out.wav").string(), good},
                  .status = 1,
                  .err = exact(fmt::format("Cannot open output wav file {}: Permission denied\n",
                                           (locked / "zarvel-out.wav").string())),
                  .out = exact(""),
                  .after = [&](const RunResult&) {
                    EXPECT_FALSE(fs::exists(locked / "zarvel-out.wav"));
                    // Looks for every name that begins with the output's, so a partial file left
                    // under a longer name is caught too.
                    for (const std::string& name : folder_entries(locked)) {
                      EXPECT_FALSE(name.starts_with("zarvel-out.wav")) << name;
                    }
                  }});

  // A tape ends at a length the file cannot hold, and nothing is allocated for it.
  for (const HugeLength& huge : huge_lengths) {
    // Only the start of the message is fixed, as the byte counts after it differ from block to
    // block.
    const std::string cut =
        fmt::format("Failed to parse {} after block 1: the file ends ", huge.block);
    // The tone before the damage is listed and the status is 0: a tape that breaks off is reported
    // but not refused while at least one block reads.
    rows.push_back({.situation = fmt::format("a huge declared length in a {}", huge.block),
                    .args = {"inspect", huge.tape},
                    .status = 0,
                    .err = prefix(cut),
                    .out = exact(fmt::format("TZX file: {}\nPlatform:  ZXSpectrum\nHeader:   TZX "
                                             "version 1.20\nBlock   1/  1: PureTone: 2168*3\n",
                                             huge.tape)),
                    .after =
                        [](const RunResult& result) {
                          // One newline means one report: the bytes after the bad length are not
                          // tried again as further blocks.
                          EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1)
                              << result.err;
                        },
                    .options = {{}, -1, 256L << 20}});
  }
  // The block has 7 bytes in the file: the id, four of length and two of data. It declares
  // 4294967295 bytes after the first five, hence 4294967300. Convert still writes the tone before
  // it as a complete file.
  rows.push_back({.situation = "4 GiB declared length, convert",
                  .args = {"convert", "-o", (dir / "huge.wav").string(), huge_lengths[0].tape},
                  .status = 0,
                  .err = prefix("Failed to parse CSWRecording after block 1: the file ends 7 "
                                "bytes into block 2, which declares 4294967300\n"),
                  .out = exact(""),
                  .after = [&](const RunResult&) { expect_complete_wav(dir / "huge.wav"); },
                  .options = {{}, -1, 256L << 20}});

  // A fixed seed repeats the same damage on each run with the same standard library, whose
  // distributions are its own choice. One generator serves all the tapes in turn, so adding or
  // reordering tapes changes the damage of those that follow.
  std::mt19937 random(20261213);
  std::vector<fs::path> damaged = testing::shared_tapes();
  // Appended last, so its draws do not shift those of the shared tapes. It also means that there
  // is at least one tape to damage if the shared list is empty.
  damaged.push_back(
      tape("every_kind.tzx", TapeBuilder()
                                 .header()
                                 .standard(testing::spectrum_block(0xFF, Bytes(40, 7)))
                                 .pure_tone(2168, 5)
                                 .pulse_sequence({667, 735})
                                 .text_description("hi")
                                 .pure_data(855, 1710, 8, 20, Bytes(30, 0x55))
                                 .group_start("g")
                                 .group_end()
                                 .archive_info({{0, "t"}})
                                 .pause(5)
                                 .bytes()));
  // Each tape longer than 11 bytes adds 18 rows: seven cuts and two sets of changed bytes, each
  // for inspect and convert.
  for (const fs::path& original : damaged) add_damaged_tape_rows(rows, original, dir, random);

  // The rows share one scratch folder and run in the order added, which some of them rely on for
  // files being present or gone. The checks here do not stop the test, so one failing row leaves
  // the rest to run, and the trace names the situation in each failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.situation);
    // Only a direct run is given the row's options; a row piped into head must not depend on them.
    const RunResult result = row.via == Via::PipeIntoHead ? run_into_head(row.args, dir, "-1")
                             : row.via == Via::PipeIntoHeadBytes
                                 ? run_into_head(row.args, dir, "-c 1000")
                                 : testing::run_zarvel(row.args, row.options);
    if (row.status != kAnyStatus) {
      EXPECT_EQ(result.status, row.status) << result.err.substr(0, 2000);
    }
    expect_text("standard error", result.err, row.err);
    expect_text("standard output", result.out, row.out);
    // Runs even when the status or the texts were wrong, so an `after` cannot take success for
    // granted. An empty one has to be skipped, since calling an empty std::function throws.
    if (row.after) row.after(result);
  }
}

}  // namespace
}  // namespace zarvel
