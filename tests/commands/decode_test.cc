/*
 * Tests decoding of tape recordings end to end: a test builds a tape, renders it to sound with the
 * convert command, may alter the samples, runs decode on the result and compares data bytes with
 * those of the tape it began with. The comparison goes through data_blocks, which reduces a tape
 * file to its payloads, so timing and block type play no part in it. Files live in a temporary
 * folder made by each test, and later steps read what earlier ones wrote there, so convert has to
 * succeed before decode is worth running.
 */
#include "commands/decode.h"

#include <sndfile.h>

#include <cstdlib>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/block_reading.h"
#include "support/cpc_record_builder.h"
#include "support/degrade.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/standard_speed_data_block.h"
#include "tape/blocks/turbo_speed_data_block.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::Degradation;
using testing::run_zarvel;
using testing::ScopedTempDir;
using testing::TapeBuilder;

// The bytes of every data block of a tape, in order.
std::vector<Bytes> data_blocks(const std::filesystem::path& path) {
  // Blocks of other kinds, such as pauses or raw sound, are passed over. A ROM block that came
  // back as a turbo block with the same bytes would still compare equal.
  std::vector<Bytes> out;
  // The blocks belong to this value, so it has to outlive the loop. The payloads are copied into
  // the result and stay valid after it is gone.
  const testing::ReadTape read = testing::read_tape(path);
  for (const BlockPtr& block : read.tape.blocks) {
    if (const auto* standard = record_of<StandardSpeedDataBlock>(*block)) {
      out.emplace_back(standard->data.bytes().begin(), standard->data.bytes().end());
    } else if (const auto* turbo = record_of<TurboSpeedDataBlock>(*block)) {
      out.emplace_back(turbo->payload.bytes().begin(), turbo->payload.bytes().end());
    }
  }
  return out;
}

// The same size and seed give the same bytes on any platform, because the C++ standard fixes the
// output of mt19937. Each byte keeps the low 8 bits of one draw.
Bytes pattern(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& byte : out) byte = static_cast<std::uint8_t>(random());
  return out;
}

// A Spectrum tape: a ROM header and its data, then a turbo block of other timings.
Bytes spectrum_tape() {
  // Tests depend on this shape: there are three data blocks, the turbo block is the third, and the
  // 600 in the ROM header equals the size of the data that follows it. The times in
  // ReportsAndStatuses also depend on the lengths of the first two blocks and their pauses.
  return TapeBuilder()
      .header()
      .standard(testing::spectrum_block(
                    0x00, testing::spectrum_header_body(3, "roundtrip", 600, 32768, 32768)),
                1000)
      .standard(testing::spectrum_block(0xFF, pattern(600, 1)), 1000)
      .turbo(1900, 550, 600, 750, 1500, 1500, 8, 1000,
             testing::spectrum_block(0xFF, pattern(400, 2)))
      .bytes();
}

TEST(Decode, RoundTripGivesBackEveryDataBlockThroughADamagedRecording) {
  const ScopedTempDir dir;
  const auto tape = dir.path() / "original.tzx";
  testing::ScopedTapeFile written = TapeBuilder().raw(spectrum_tape()).write(".tzx");
  std::filesystem::copy_file(written.path(), tape);
  const std::vector<Bytes> original = data_blocks(tape);
  // Fixes the expected count before anything is compared. Without it, a reader that found nothing
  // would give an empty list, and an equally empty decode would pass.
  ASSERT_EQ(original.size(), 3u);
  const auto clean = dir.path() / "clean.wav";
  ASSERT_EQ(run_zarvel({"convert", tape.string(), "-o", clean.string()}).status, 0);
  const auto coarse = dir.path() / "coarse.wav";
  ASSERT_EQ(run_zarvel({"convert", "-s", "22050", tape.string(), "-o", coarse.string()}).status, 0);

  struct Case {
    Degradation how;
    bool from_coarse = false;  // the 22050 Hz rendering, stored in 8 bits
  };
  // A case that leaves from_coarse out starts from the full rate rendering; the last one alone
  // sets it, which selects both the coarse source and the 8-bit storage of the damaged file.
  const Case cases[] = {
      {{.name = "clean"}},
      {{.name = "cut at both ends", .cut_ends = true}},
      {{.name = "10 dB after the band limit", .band_limit = true, .snr_db = 10.0}},
      {{.name = "-40 dBFS, offset 1/4, inverted",
        .peak_dbfs = -40,
        .offset = 0.25,
        .invert = true}},
      {{.name = "10 % slow", .speed = 0.9}},
      {{.name = "10 % fast with 0.5 % wow", .speed = 1.1, .wow = 0.005}},
      {{.name = "8-bit 22050 Hz"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how.name);
    // The source is read afresh for each case, so the damage of one case does not add to that of
    // the next.
    const testing::Recording source = testing::read_recording_file(c.from_coarse ? coarse : clean);
    ASSERT_FALSE(source.samples.empty());
    const auto damaged = dir.path() / "damaged.wav";
    ASSERT_TRUE(
        testing::write_recording_file(damaged, testing::degrade(source, c.how), c.from_coarse));
    const auto decoded = dir.path() / "decoded.tzx";
    const auto run = run_zarvel({"decode", damaged.string(), "-o", decoded.string()});
    // The status is checked as well as the bytes, since decoded.tzx from the previous case is
    // still on disk when this run starts.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(data_blocks(decoded), original) << run.err;
  }
}

TEST(Decode, CpcRecordsComeBackWithTheirCrcsChecked) {
  const ScopedTempDir dir;
  CPCHeader header;
  header.filename = testing::cpc_filename("ROUNDTRIP");
  header.first_block = true;
  header.last_block = true;
  // Has to equal the size of the pattern put in the data record below. One record carries the
  // whole file, hence both the first and the last block flags.
  header.data_length = 512;
  const Bytes head = testing::make_cpc_record(0x2C, testing::cpc_header_segment(header));
  const Bytes body = testing::make_cpc_record(0x16, pattern(512, 3));
  const auto tape = dir.path() / "original.cdt";
  {
    // The inner scope ends the life of the builder's file object once its content is copied, so
    // the rest of the test works from the copy in dir alone.
    testing::ScopedTapeFile file = TapeBuilder()
                                       .header()
                                       .turbo(2333, 1167, 1167, 1167, 2333, 4096, 8, 2560, head)
                                       .turbo(2333, 1167, 1167, 1167, 2333, 4096, 8, 2560, body)
                                       .write(".cdt");
    std::filesystem::copy_file(file.path(), tape);
  }
  const auto wav = dir.path() / "clean.wav";
  ASSERT_EQ(run_zarvel({"convert", tape.string(), "-o", wav.string()}).status, 0);
  const auto decoded = dir.path() / "decoded.cdt";
  // With --json the report is read from standard output, while messages for people are taken from
  // run.err.
  const auto run = run_zarvel({"decode", wav.string(), "-o", decoded.string(), "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(data_blocks(decoded), (std::vector<Bytes>{head, body}));
  const auto report = nlohmann::json::parse(run.out);
  // Stops the test here if the count is wrong, because the last check indexes the second block.
  ASSERT_EQ(report["blocks"].size(), 2u);
  for (const auto& block : report["blocks"]) {
    EXPECT_EQ(block["kind"], "turbo");
    EXPECT_EQ(block["checksum"], "ok");
    // As the WAV holds them: each pulse a whole number of samples (79 T-states).
    EXPECT_NEAR(block["pilot"].get<double>(), 2333, 80);
    // At 44100 Hz a sample lasts about 79.4 T-states, so 2333 is about 29.4 samples: 29 samples
    // measure as about 2302 and 30 as about 2381, both within 80. Likewise 1167 is about 14.7
    // samples, measured as about 1111 or 1191.
    EXPECT_NEAR(block["one"].get<double>(), 2333, 80);
    EXPECT_NEAR(block["zero"].get<double>(), 1167, 80);
  }
  EXPECT_EQ(report["blocks"][1]["detail"], "CPCData: 512 bytes");
}

TEST(Decode, ReportsAndStatuses) {
  const ScopedTempDir dir;
  testing::ScopedTapeFile tape = TapeBuilder().raw(spectrum_tape()).write(".tzx");
  // The base name matters: the first case below gives no -o and expects game.tzx beside this file.
  const auto wav = dir.path() / "game.wav";
  ASSERT_EQ(run_zarvel({"convert", tape.string(), "-o", wav.string()}).status, 0);
  // A recording with a checksum broken in its data block: flip stretches of samples in more
  // places than the decoder tries to repair.
  testing::Recording broken = testing::read_recording_file(wav);
  // These times must fall inside the bits of the second block. The ROM header's pilot of 8063
  // pulses lasts about 5.0 s, its pause 1 s, and the data block's pilot of 3223 pulses about 2.0
  // s, so the data starts shortly after 8 s and its 600 bytes run for some seconds more. Each
  // flipped stretch of 30 samples lasts about 0.7 ms at 44100 Hz.
  for (const double at : {8.2, 8.3, 8.4, 8.5}) {
    const auto middle = static_cast<std::size_t>(broken.rate * at);
    for (std::size_t i = middle; i < middle + 30; ++i) broken.samples[i] = -broken.samples[i];
  }
  const auto broken_wav = dir.path() / "broken.wav";
  ASSERT_TRUE(testing::write_recording_file(broken_wav, broken));
  // Hiss only: nothing is found. Loud pulses of no pattern (a loader this decoder does not
  // know): nothing decodes, and all of it is kept.
  testing::Recording noise{44100, {}};
  testing::Recording pulses{44100, {}};
  // One seeded engine feeds both signals, so swapping the loops would change the pulses. The
  // standard leaves the algorithms of the distributions open, so exact samples may differ between
  // standard libraries.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> sample(-0.8f, 0.8f);
  std::uniform_int_distribution<int> length(5, 40);
  for (int i = 0; i < 44100; ++i) noise.samples.push_back(sample(random));
  // Each pulse holds its level for 5 to 40 samples and the sign flips after it. The last pulse may
  // run past 44100 samples by up to 39.
  for (float level = 0.8f; pulses.samples.size() < 44100; level = -level) {
    pulses.samples.insert(pulses.samples.end(), length(random), level);
  }
  // Half a second of silence closes the signal after its last pulse.
  pulses.samples.insert(pulses.samples.end(), 22050, 0.0f);
  const auto noise_wav = dir.path() / "noise.wav";
  ASSERT_TRUE(testing::write_recording_file(noise_wav, noise));
  const auto pulses_wav = dir.path() / "pulses.wav";
  ASSERT_TRUE(testing::write_recording_file(pulses_wav, pulses));

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_contains;
    std::string written;  // a file the run leaves, relative to dir
  };
  const std::string d = dir.path().string() + "/";
  // The table shows three outcomes: 0 when the blocks decode and are written, 1 when the work
  // fails or finds something wrong, 2 when the arguments cannot be used. Status 1 does not mean
  // there is no output: the broken, noise and pulses runs each leave a tape.
  const Case cases[] = {
      {{"decode", wav.string()},
       0,
       "3 data blocks found; written to " + d + "game.tzx",
       "game.tzx"},
      {{"decode", wav.string(), "-o", d + "game.pzx"}, 0, "3 data blocks found", "game.pzx"},
      {{"decode", wav.string(), "-o", d + "game.csw"}, 0, "3 data blocks found", "game.csw"},
      {{"decode", wav.string(), "-o", d + "game.tap"},
       1,
       "block 3 is a turbo block: a TAP file holds only standard speed blocks",
       ""},
      {{"decode", broken_wav.string(), "-o", d + "broken.tzx"},
       1,
       "failed its checksum",
       "broken.tzx"},
      {{"decode", noise_wav.string(), "-o", d + "noise.tzx"}, 1, "No blocks found", "noise.tzx"},
      {{"decode", pulses_wav.string(), "-o", d + "pulses.tzx"},
       1,
       "1 stretch kept raw",
       "pulses.tzx"},
      {{"decode", wav.string(), "-o", d + "game.wav"}, 2, "cannot tell the tape's format", ""},
      {{"decode", "-"}, 2, "needs -o", ""},
      {{"decode", wav.string(), "--channel", "2", "-o", d + "x.tzx"},
       2,
       "has 1 channel: there is no channel 2",
       ""},
      {{"decode", d + "missing.wav", "-o", d + "x.tzx"}, 1, "Couldn't read", ""},
      {{"decode", tape.string(), "-o", d + "x.tzx"}, 1, "Couldn't read", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    const auto run = run_zarvel(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << run.err;
    // An empty name makes no claim about files here; that game.tap is absent is checked at the end
    // of the test.
    if (!c.written.empty()) {
      EXPECT_TRUE(std::filesystem::exists(dir.path() / c.written));
    }
  }
  // The PZX and CSW tapes sound as the recording did: decoded again, every block is back.
  for (const char* written : {"game.pzx", "game.csw"}) {
    SCOPED_TRACE(written);
    EXPECT_EQ(testing::read_tape(dir.path() / written).report, "");
    const auto again = dir.path() / "again.wav";
    ASSERT_EQ(run_zarvel({"convert", d + written, "-o", again.string()}).status, 0);
    ASSERT_EQ(run_zarvel({"decode", again.string(), "-o", d + "again.tzx"}).status, 0);
    // The bytes have passed through sound twice by now: tape to game.wav, decoded to the PZX or
    // CSW file, converted to again.wav and decoded to again.tzx. The loop above must have run
    // first, as it creates both files.
    EXPECT_EQ(data_blocks(dir.path() / "again.tzx"), data_blocks(tape.path()));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "game.tap"));
}

TEST(Decode, ReadsStandardInputAndPicksTheStrongerChannel) {
  const ScopedTempDir dir;
  testing::ScopedTapeFile tape = TapeBuilder().raw(spectrum_tape()).write(".tzx");
  const auto wav = dir.path() / "mono.wav";
  ASSERT_EQ(run_zarvel({"convert", tape.string(), "-o", wav.string()}).status, 0);
  const testing::Recording mono = testing::read_recording_file(wav);
  // Stereo: a faint copy on the left, the signal on the right.
  SF_INFO info{};
  // libsndfile needs rate, channels and format filled in before it opens a file for writing. FLAC
  // also makes this input differ in container from the WAV files used above.
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  const auto flac = dir.path() / "stereo.flac";
  SNDFILE* file = sf_open(flac.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  std::vector<float> frames;
  // Samples are interleaved, left then right. The factors 0.001 and 0.5 put the left channel about
  // 54 dB below the right.
  for (const float x : mono.samples) {
    frames.push_back(x * 0.001f);
    frames.push_back(x * 0.5f);
  }
  // The count is in frames, not floats: there is one frame per mono sample, though the vector
  // holds twice as many values.
  sf_writef_float(file, frames.data(), static_cast<sf_count_t>(mono.samples.size()));
  // Closing completes the file, so it has to happen before the command below reads it.
  sf_close(file);
  const auto out = dir.path() / "from-stdin.tzx";
  // A shell supplies the input redirection. The quotes keep paths with spaces whole, and both
  // output streams go to a file in dir.
  const std::string command =
      fmt::format("'{}' decode --json - -o '{}' < '{}' > '{}' 2>&1", ZARVEL_BINARY, out.string(),
                  flac.string(), (dir.path() / "report").string());
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(data_blocks(out), data_blocks(tape.path()));
}

}  // namespace
}  // namespace zarvel
