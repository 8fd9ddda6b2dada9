/*
 * Checks what the inspect command prints for a tape, as text and as JSON. Tests of layout call the
 * reader and inspect directly through listing, which captures the output in a temporary file;
 * tests of flow, format detection and real tapes run the program, so that exit status and both
 * output streams are covered too. Text is compared whole or cut up by lines, while JSON is parsed
 * and looked up by key. Exact strings are expected in many places, so a change to spacing or
 * number width in the listing shows up here.
 */
#include "commands/inspect.h"

#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::TapeBuilder;

// Writes the tape, reads it back and returns what inspect printed. The name is only the label
// shown in the listing; the file on disk has its own.
std::string listing(const TapeBuilder& builder, bool waveforms, const std::string& name = "t.tzx",
                    ListingFormat format = ListingFormat::Text) {
  const auto file = builder.write();
  // Collects whatever the reader reports and is closed unread, so a test through this helper sees
  // the listing alone.
  std::FILE* errors = std::tmpfile();
  const auto tape = read_tzx(FilePtr(std::fopen(file.path().c_str(), "rb")), errors);
  std::fclose(errors);
  // The streamed message is evaluated only when the check fails, which is also the only time
  // error() may be called.
  EXPECT_TRUE(tape.has_value()) << tape.error().message;
  // The ASSERT macros need a function that returns void, so the failure is recorded above and the
  // function leaves by hand with an empty text.
  if (!tape) return {};
  std::FILE* out = std::tmpfile();
  EXPECT_TRUE(inspect(name, make_config(), waveforms, *tape, out, format).has_value());
  // C requires a repositioning between writing to a stream and reading from it; this also moves
  // back to the first byte.
  std::rewind(out);
  std::string text;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, n);
  std::fclose(out);
  return text;
}

// Splits at newlines and leaves them out. Empty lines are kept, but text after the last newline is
// dropped: "a\nb" gives only "a".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

TEST(InspectListing, HeadingOnlyForATapeWithoutBlocks) {
  // The minor version is printed as a plain number: 2 gives "1.2", while the builder's default
  // header shows as "1.20" in the tests below.
  EXPECT_EQ(listing(TapeBuilder().header(1, 2), false, "game.cdt"),
            "TZX file: game.cdt\n"
            "Platform:  ZXSpectrum\n"
            "Header:   TZX version 1.2\n");
}

TEST(InspectListing, DetailLinesComeBeforeWaveformLines) {
  const std::string text = listing(
      TapeBuilder().header().archive_info({{0x00, "Demo Tape"}, {0x10, "x"}}).pure_tone(2168, 3),
      true);
  // Entry 0x00 is shown by name, while 0x10 is shown as its decimal number, 16. The closing pause
  // is 1 ms at 44100 samples per second, 44.1 samples, cut to 44.
  EXPECT_EQ(text,
            "TZX file: t.tzx\n"
            "Platform:  ZXSpectrum\n"
            "Header:   TZX version 1.20\n"
            "Block   1/  2: ArchiveInfo: 2 entries\n"
            "               FullTitle: Demo Tape\n"
            "               16: x\n"
            "  Waveform: EmptyWaveform\n"
            "Block   2/  2: PureTone: 2168*3\n"
            "  Waveform: PilotWaveform:       1 /      3 pulses\n"
            // The millisecond that ends the tape's last pulse.
            "  Waveform: PauseWaveform:       0 /     44 samples\n");
}

TEST(InspectListing, WithoutTheFlagNoWaveformLines) {
  const std::string text = listing(TapeBuilder().header().pure_tone(2168, 3), false);
  EXPECT_EQ(text.find("Waveform:"), std::string::npos);
}

TEST(InspectListing, BlockNumbersTakeThreeColumnsOrMore) {
  TapeBuilder builder;
  builder.header();
  for (int i = 0; i < 1200; ++i) builder.group_end();
  const auto all = lines(listing(builder, false));
  // Three heading lines come first, so block n is at index n + 2: block 12 is all[3 + 11]. Blocks
  // below 1000 are padded to three columns, and block 1000 widens the field instead of being cut.
  ASSERT_EQ(all.size(), 3u + 1200u);
  EXPECT_EQ(all[3], "Block   1/1200: GroupEnd");
  EXPECT_EQ(all[3 + 11], "Block  12/1200: GroupEnd");
  EXPECT_EQ(all[3 + 999], "Block 1000/1200: GroupEnd");

  TapeBuilder small;
  small.header();
  for (int i = 0; i < 150; ++i) small.group_end();
  EXPECT_EQ(lines(listing(small, false))[3 + 11], "Block  12/150: GroupEnd");
}

TEST(InspectListing, TapeTextCannotSendControlSequences) {
  // On a terminal, ESC [2J clears the screen, ESC ]0; sets the window title, and a carriage return
  // lets later text overwrite the line.
  const std::string text = listing(
      TapeBuilder().header().text_description("\x1b[2J\x1b]0;pwned\x07").message(5, "a\rb"), true);
  for (char c : text) {
    if (c == '\n') continue;
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // count as below 0x20.
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        << "control byte " << static_cast<int>(c);
  }
}

// Followed, blocks are listed as heard, with their own numbers, and a repeated block again.
TEST(InspectListing, FollowFlowListsBlocksAsHeard) {
  // The loop start is block 1 and the tone block 2. Two passes give 2, 3, 2, 3 with the loop start
  // heard once, then the jump of 2 at block 4 lands on block 6, so block 5 is missing from the
  // expected list.
  const auto file = TapeBuilder()
                        .header()
                        .loop_start(2)
                        .pure_tone(2168, 1)
                        .loop_end()
                        .jump_to_block(2)
                        .pause(0)
                        .pause(5)
                        .write();
  const auto result = testing::run_zarvel({"inspect", "-w", "--follow-flow", file.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> blocks;
  for (const std::string& line : lines(result.out)) {
    // The first 14 characters are exactly "Block   1/  6:", so the comparison covers numbers and
    // order but not the block texts. Waveform and detail lines do not start with "Block" and drop
    // out.
    if (line.starts_with("Block")) blocks.push_back(line.substr(0, 14));
  }
  const std::vector<std::string> heard = {
      "Block   1/  6:", "Block   2/  6:", "Block   3/  6:", "Block   2/  6:",
      "Block   3/  6:", "Block   4/  6:", "Block   6/  6:"};
  EXPECT_EQ(blocks, heard);

  // Block 1 jumps forward to block 2, which jumps back to block 1. The empty output expected below
  // means the endless flow has to be found before anything is listed.
  const auto endless = TapeBuilder().header().jump_to_block(1).jump_to_block(-1).write();
  const auto refused = testing::run_zarvel({"inspect", "--follow-flow", endless.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "Error: the tape's flow never ends: block 2 jumps back to block 1\n");
}

// The first line says what the file is, whatever its name; a TZX file keeps "TZX file: ". The
// JSON listing names the format and its version too, and each block by the identifier the file
// gives it: an undefined block's own byte, and for PZX blocks that stand for no TZX block, none
// but their tag.
TEST(InspectListing, TheFirstLineNamesTheFormat) {
  const testing::Bytes block = testing::spectrum_block(0xFF, testing::Bytes{1, 2, 3});
  const nlohmann::json none;
  struct Case {
    TapeBuilder file;
    const char* suffix;
    const char* label;
    const char* header;
    const char* format;
    nlohmann::json version;
    nlohmann::json id;  // of the first block
    const char* name;
    nlohmann::json tag;  // absent when null
  };
  // Several suffixes disagree with the content on purpose: a TZX tape is saved as .tap, a PZX one
  // as .tzx and a TAP one as .bin, and the content must decide. TAP and CSW files have no block
  // identifiers of their own, so their blocks are expected under the TZX ones, 0x10 and 0x18.
  const Case cases[] = {
      {TapeBuilder().header().raw({0x65, 0, 0, 0, 0}), ".cdt",
       "TZX file: ", "Header:   TZX version 1.20", "TZX", "1.20", 0x65, "Undefined", none},
      {TapeBuilder().header().pure_tone(2168, 1), ".tap",
       "TZX file: ", "Header:   TZX version 1.20", "TZX", "1.20", 0x12, "PureTone", none},
      {TapeBuilder().tap_block(block), ".tap", "TAP file: ", "Header:   TAP file", "TAP", none,
       0x10, "StandardSpeedDataBlock", none},
      {TapeBuilder().tap_block(block), ".bin", "TAP file: ", "Header:   TAP file", "TAP", none,
       0x10, "StandardSpeedDataBlock", none},
      {TapeBuilder().csw_header_v1(44100).raw({10, 10}), ".csw",
       "CSW file: ", "Header:   CSW version 1.01", "CSW", "1.01", 0x18, "CSWRecording", none},
      {TapeBuilder().pzx_header().pzx_pause(35, false), ".tzx",
       "PZX file: ", "Header:   PZX version 1.0", "PZX", "1.0", none, "PZXPause", "PAUS"},
      {TapeBuilder().pzx_header().pzx_pulses({{2, 855}}), ".pzx",
       "PZX file: ", "Header:   PZX version 1.0", "PZX", "1.0", none, "PZXPulses", "PULS"},
      {TapeBuilder().pzx_header().pzx_block("XTRA", testing::Bytes{1, 2, 3}), ".pzx",
       "PZX file: ", "Header:   PZX version 1.0", "PZX", "1.0", none, "PZXUnknownBlock", "XTRA"},
  };
  for (const Case& c : cases) {
    const auto file = c.file.write(c.suffix);
    SCOPED_TRACE(file.string());
    const auto result = testing::run_zarvel({"inspect", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> got = lines(result.out);
    // Guards the lookups of got[0] and got[2] below.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], c.label + file.string());
    EXPECT_EQ(got[2], c.header);

    const auto json = testing::run_zarvel({"inspect", "--json", file.string()});
    EXPECT_EQ(json.status, 0) << json.err;
    // Stops with the raw output shown, since parse would otherwise throw on text that is not JSON.
    ASSERT_TRUE(nlohmann::json::accept(json.out)) << json.out;
    const nlohmann::json doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["format"], c.format);
    // The document is const, and looking up a key in a const object requires that it exists. A
    // null version or id must therefore be present as null, whereas a tag may be left out and is
    // tested with contains.
    EXPECT_EQ(doc["version"], c.version);
    ASSERT_FALSE(doc["blocks"].empty());
    const nlohmann::json& first = doc["blocks"][0];
    EXPECT_EQ(first["id"], c.id);
    EXPECT_EQ(first["name"], c.name);
    if (c.tag.is_null()) {
      EXPECT_FALSE(first.contains("tag"));
    } else {
      EXPECT_EQ(first["tag"], c.tag);
    }
  }
}

nlohmann::json json_listing(const TapeBuilder& builder, bool waveforms,
                            const std::string& name = "t.tzx") {
  const std::string text = listing(builder, waveforms, name, ListingFormat::Json);
  EXPECT_TRUE(nlohmann::json::accept(text)) << text;
  // The last argument turns exceptions off: invalid text yields a discarded value, and the check
  // above has already recorded the failure.
  return nlohmann::json::parse(text, nullptr, false);
}

TEST(InspectJson, TheListingAsOneDocument) {
  const nlohmann::json doc = json_listing(
      TapeBuilder().header().archive_info({{0x00, "Demo Tape"}}).pure_tone(2168, 3).pause(2), true);
  EXPECT_EQ(doc["file"], "t.tzx");
  EXPECT_EQ(doc["platform"], "ZXSpectrum");
  EXPECT_EQ(doc["format"], "TZX");
  EXPECT_EQ(doc["version"], "1.20");
  ASSERT_EQ(doc["blocks"].size(), 3u);
  const nlohmann::json& info = doc["blocks"][0];
  EXPECT_EQ(info["number"], 1);
  EXPECT_EQ(info["id"], 0x32);
  EXPECT_EQ(info["name"], "ArchiveInfo");
  EXPECT_EQ(info["text"], "ArchiveInfo: 1 entries");
  EXPECT_EQ(info["details"], nlohmann::json::array({"FullTitle: Demo Tape"}));
  // A block without sound still has a waveform entry, of zero samples; in the same way, a block
  // without details has an empty array rather than no key.
  EXPECT_EQ(info["waveforms"][0]["samples"], 0);
  const nlohmann::json& tone = doc["blocks"][1];
  EXPECT_EQ(tone["name"], "PureTone");
  EXPECT_EQ(tone["details"], nlohmann::json::array());
  // Three pulses of 27 samples at 44100 per second.
  EXPECT_EQ(tone["waveforms"][0]["text"], "PilotWaveform:       1 /      3 pulses");
  EXPECT_EQ(tone["waveforms"][0]["samples"], 81);
  // The duration comes from the rounded sample count: 81 / 44100 s is 1836735 ns, where three
  // pulses of 2168 T-states would be about 1858286 ns. For the pause below, 88 samples give
  // 1995465 ns rather than 2 ms.
  EXPECT_EQ(tone["waveforms"][0]["duration_ns"], 1836735);
  const nlohmann::json& pause = doc["blocks"][2];
  EXPECT_EQ(pause["name"], "PauseOrStopTapeCommand");
  EXPECT_EQ(pause["waveforms"][0]["samples"], 88);  // 2 ms, built from the high level alone
  EXPECT_EQ(pause["waveforms"][0]["duration_ns"], 1995465);

  const nlohmann::json plain = json_listing(TapeBuilder().header(1, 2), false, "game.cdt");
  EXPECT_EQ(plain["version"], "1.2");
  EXPECT_EQ(plain["blocks"], nlohmann::json::array());
  // With waveforms off the key is left out altogether, not set to an empty array.
  const nlohmann::json no_waveforms =
      json_listing(TapeBuilder().header().pure_tone(2168, 3), false);
  EXPECT_FALSE(no_waveforms["blocks"][0].contains("waveforms"));
}

// Texts from the tape and a file name that is not UTF-8 still give a valid document whose
// bytes hold no control character.
TEST(InspectJson, HostileTextsStayValidJson) {
  // The bytes 0xFF and 0x9B cannot stand alone in UTF-8, and 0xC3 starts a two-byte sequence that
  // is never completed. The quote and the backslash need escaping in JSON.
  const std::string text = listing(
      TapeBuilder().header().text_description("\x1b[2J\"q\\\xff\xc3").message(5, "a\rb\x9b"), true,
      "bad\xff\x1b.tzx", ListingFormat::Json);
  ASSERT_TRUE(nlohmann::json::accept(text)) << text;
  for (const char c : text) {
    if (c == '\n') continue;
    EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        << "control byte " << static_cast<int>(c);
  }
  const nlohmann::json doc = nlohmann::json::parse(text);
  // The 0xFF byte is replaced by U+FFFD, whose UTF-8 form is EF BF BD. The ESC byte is kept: it is
  // escaped in the text, which is why the loop above does not meet it, and parsing restores it.
  EXPECT_EQ(doc["file"], "bad\xEF\xBF\xBD\x1b.tzx");
  EXPECT_EQ(doc["blocks"].size(), 2u);
}

// Every real tape lists without failing, but for the damaged ones of which not one block
// reads: those are refused by name, with nothing listed.
TEST(InspectListing, RealTapesList) {
  const auto tapes = testing::shared_tapes();
  if (tapes.empty()) GTEST_SKIP() << "no shared tapes folder";
  // Matched by file name alone. A tape added to the shared folder has to list with status 0 and a
  // TZX heading, or be named here.
  const std::set<std::string> unreadable = {"lsp_invalid.tzx", "lsp_invalid_archiveinfo.tzx",
                                            "lsp_invalid_custominfo.tzx", "lsp_invalid_gdb.tzx",
                                            "lsp_invalid_hwinfo.tzx"};
  for (const auto& path : tapes) {
    SCOPED_TRACE(path.filename().string());
    const auto result = testing::run_zarvel({"inspect", "-w", path.string()});
    if (unreadable.contains(path.filename().string())) {
      // The refusal must leave standard output empty, so not even the heading lines may be printed
      // before the reader knows that some block can be read.
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find("No block of " + path.string() + " could be read"),
                std::string::npos)
          << result.err;
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("TZX file: " + path.string() + "\nPlatform:  ZXSpectrum\n"));
  }
}

}  // namespace
}  // namespace zarvel
