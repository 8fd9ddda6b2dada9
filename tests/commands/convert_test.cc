#include "commands/convert.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "wav/wav_writer.h"

namespace zarvel {
namespace {

using testing::Bytes;
using testing::run_zarvel;
using testing::ScopedTempDir;
using testing::slurp;
using testing::TapeBuilder;

struct Wav {
  SF_INFO info{};
  std::vector<short> samples;
};

Wav read_wav(const std::filesystem::path& path) {
  Wav wav;
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (!file) return wav;
  wav.samples.resize(static_cast<std::size_t>(wav.info.frames));
  sf_read_short(file, wav.samples.data(), wav.info.frames);
  sf_close(file);
  return wav;
}

// Lengths of the runs of equal samples, with the value of each run.
std::vector<std::pair<short, std::size_t>> runs(const std::vector<short>& samples) {
  std::vector<std::pair<short, std::size_t>> out;
  for (short s : samples) {
    if (out.empty() || out.back().first != s) out.push_back({s, 0});
    ++out.back().second;
  }
  return out;
}

TEST(ConvertPath, OutputNameRules) {
  struct Case {
    std::string tape;
    std::optional<std::string> output;
    std::string expected;
  };
  const Case cases[] = {
      {"game.tzx", std::nullopt, "game.wav"},
      {"game", std::nullopt, "game.wav"},
      {"my.tape.cdt", std::nullopt, "my.tape.wav"},
      {"dir.d/game.TZX", std::nullopt, "dir.d/game.wav"},
      {"game.tzx", "out/x.wav", "out/x.wav"},
      // A name ending in "/" is a folder: the WAV keeps the tape's name.
      {"dir.d/game.TZX", "out/", "out/game.wav"},
      {"my.tape.cdt", "/tmp/", "/tmp/my.tape.wav"},
      {"game", "./", "./game.wav"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wav_path_for(c.tape, c.output).string(), c.expected);
  }
  EXPECT_EQ(wav_path_for("dir/game.tzx", std::nullopt, AudioFormat::Flac), "dir/game.flac");
  EXPECT_EQ(wav_path_for("game.tzx", "out/", AudioFormat::Flac), "out/game.flac");
  EXPECT_EQ(wav_path_for("game.tzx", "x.wav", AudioFormat::Flac), "x.wav");
}

TEST(ConvertPath, FormatByExtension) {
  EXPECT_EQ(audio_format_for("a.flac"), AudioFormat::Flac);
  EXPECT_EQ(audio_format_for("dir/A.FLAC"), AudioFormat::Flac);
  EXPECT_EQ(audio_format_for("a.wav"), AudioFormat::Wav);
  EXPECT_EQ(audio_format_for("a.flac/b"), AudioFormat::Wav);
  EXPECT_EQ(audio_format_for("noextension"), AudioFormat::Wav);
  for (const char* lossy : {"a.ogg", "b.OGG", "c.opus", "d.mp3"}) {
    const auto refused = audio_format_for(lossy);
    ASSERT_FALSE(refused) << lossy;
    EXPECT_NE(refused.error().find("lossy"), std::string::npos) << refused.error();
  }
}

// FLAC by extension or by --format, to a file, a pipe or a batch folder: it decodes to the
// WAV's samples exactly.
TEST(ConvertCommand, FlacHoldsTheWavsSamples) {
  const std::vector<std::uint8_t> data = {0x12, 0xa5, 0xff, 0x00};
  const auto tape = TapeBuilder()
                        .header()
                        .pure_tone(2168, 3001)
                        .pause(3)
                        .pulse_sequence({667, 735})
                        .pure_data(855, 1710, 8, 50, data)
                        .write();
  const ScopedTempDir dir;
  const auto wav = dir.path() / "o.wav";
  ASSERT_EQ(run_zarvel({"convert", "-o", wav.string(), tape.string()}).status, 0);
  const Wav expected = read_wav(wav);
  ASSERT_GT(expected.samples.size(), 3000u * 27);

  const auto by_extension = dir.path() / "o.flac";
  const auto by_option = dir.path() / "forced.bin";
  ASSERT_EQ(run_zarvel({"convert", "-o", by_extension.string(), tape.string()}).status, 0);
  ASSERT_EQ(
      run_zarvel({"convert", "--format", "flac", "-o", by_option.string(), tape.string()}).status,
      0);
  const auto piped = run_zarvel({"convert", "--format", "flac", "-o", "-", tape.string()});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const auto from_pipe = dir.path() / "piped.flac";
  std::ofstream(from_pipe, std::ios::binary) << piped.out;
  const auto batch_dir = dir.path() / "batch";
  std::filesystem::create_directory(batch_dir);
  const auto second = dir.path() / "second.tzx";
  std::filesystem::copy_file(tape.path(), second);
  ASSERT_EQ(run_zarvel({"convert", "--format", "flac", "-o", batch_dir.string() + "/",
                        tape.string(), second.string()})
                .status,
            0);
  const std::filesystem::path flacs[] = {
      by_extension, by_option, from_pipe, batch_dir / "second.flac",
      batch_dir / std::filesystem::path(tape.path()).filename().replace_extension("flac")};
  for (const std::filesystem::path& flac : flacs) {
    SCOPED_TRACE(flac.string());
    const Wav decoded = read_wav(flac);
    EXPECT_EQ(decoded.info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(decoded.info.samplerate, 44100);
    EXPECT_TRUE(decoded.samples == expected.samples);
    EXPECT_LT(std::filesystem::file_size(flac), std::filesystem::file_size(wav));
  }
  // Standard output stays WAV without the option.
  EXPECT_EQ(run_zarvel({"convert", "-o", "-", tape.string()}).out.substr(0, 4), "RIFF");
}

// The library writes nothing for a FLAC file without samples; a reader must still open it.
TEST(ConvertCommand, TapeWithoutSoundGivesAFlacOfNoSamples) {
  const auto tape = TapeBuilder().header().text_description("silence").write();
  const ScopedTempDir dir;
  const auto flac = dir.path() / "e.flac";
  ASSERT_EQ(run_zarvel({"convert", "-o", flac.string(), tape.string()}).status, 0);
  const auto piped = run_zarvel({"convert", "--format", "flac", "-o", "-", tape.string()});
  ASSERT_EQ(piped.status, 0);
  EXPECT_TRUE(piped.out == slurp(flac));
  SF_INFO info{};
  SNDFILE* file = sf_open(flac.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.samplerate, 44100);
  std::array<short, 16> samples{};
  EXPECT_EQ(sf_read_short(file, samples.data(), samples.size()), 0);
  sf_close(file);
}

TEST(ConvertCommand, LossyOutputIsRefusedBeforeAnythingIsWritten) {
  const auto tape = TapeBuilder().header().pure_tone(2168, 3).write();
  const ScopedTempDir dir;
  const auto ogg = dir.path() / "game.ogg";
  const auto result = run_zarvel({"convert", "-o", ogg.string(), tape.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Cannot write .ogg files: their compression is lossy and moves the pulse edges that "
            "loaders time; use .flac (lossless, smaller) or .wav\n");
  EXPECT_FALSE(std::filesystem::exists(ogg));
  EXPECT_EQ(run_zarvel({"convert", "--format", "mp3", tape.string()}).status, 2);
}

TEST(ConvertCommand, WritesMono16BitWavOfTheSignal) {
  const ScopedTempDir dir;
  const auto tape_path = dir.path() / "t.tzx";
  std::filesystem::copy_file(
      TapeBuilder().header().pure_tone(2168, 3).pause(2).pulse_sequence({667, 735}).write().path(),
      tape_path);
  const auto result = run_zarvel({"convert", tape_path.string()});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const Wav wav = read_wav(dir.path() / "t.wav");
  EXPECT_EQ(wav.info.samplerate, 44100);
  EXPECT_EQ(wav.info.channels, 1);
  EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // Three pilot pulses from high; the pause opens with 1 ms (44 samples) low, the edge that
  // ends the last pulse, then 1 ms of silence; then two pulses continuing from the level the
  // tone left (low after an odd count), and 1 ms low that ends the tape's last pulse.
  const std::vector<std::pair<short, std::size_t>> expected = {
      {32767, 27}, {-32767, 27}, {32767, 27}, {-32767, 44},
      {0, 44},     {-32767, 8},  {32767, 9},  {-32767, 44}};
  EXPECT_EQ(runs(wav.samples), expected);
}

TEST(ConvertCommand, RateAndSpeedScaleThePulses) {
  struct Case {
    std::vector<std::string> options;
    int rate;
    std::size_t pulse;
    std::size_t closing;  // the millisecond that ends the last pulse; none after no pulse
  };
  const Case cases[] = {{{}, 44100, 27, 44},
                        {{"-s", "22050"}, 22050, 14, 22},
                        {{"-d", "100"}, 44100, 55, 44},
                        {{"--playback-duration-percent=-50"}, 44100, 14, 44},
                        {{"--playback-duration-percent=-99"}, 44100, 0, 0}};
  const auto tape = TapeBuilder().header().pure_tone(2168, 2).write();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const ScopedTempDir dir;
    std::vector<std::string> args = {"convert", "-o", (dir.path() / "o.wav").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(tape.string());
    ASSERT_EQ(run_zarvel(args).status, 0);
    const Wav wav = read_wav(dir.path() / "o.wav");
    EXPECT_EQ(wav.info.samplerate, c.rate);
    ASSERT_EQ(wav.samples.size(), 2 * c.pulse + c.closing);
  }
}

// Followed, the loop plays its tone three times and the jump steps over the short tone; not
// followed, every block sounds once in file order.
TEST(ConvertCommand, FollowFlowRepeatsAndSkipsBlocks) {
  const auto tape = TapeBuilder()
                        .header()
                        .loop_start(3)
                        .pure_tone(2168, 1)
                        .loop_end()
                        .jump_to_block(2)
                        .pure_tone(855, 5)
                        .pulse_sequence({667})
                        .write();
  const ScopedTempDir dir;
  const auto followed = dir.path() / "followed.wav";
  const auto in_file_order = dir.path() / "file_order.wav";
  ASSERT_EQ(run_zarvel({"convert", "--follow-flow", "-o", followed.string(), tape.string()}).status,
            0);
  ASSERT_EQ(run_zarvel({"convert", "-o", in_file_order.string(), tape.string()}).status, 0);
  const std::vector<std::pair<short, std::size_t>> three_tones_then_pulse = {
      {32767, 27}, {-32767, 27}, {32767, 27}, {-32767, 8}, {32767, 44}};
  EXPECT_EQ(runs(read_wav(followed).samples), three_tones_then_pulse);
  const auto file_order_runs = runs(read_wav(in_file_order).samples);
  // One long pulse, five short ones, the last pulse and the millisecond that ends it.
  ASSERT_EQ(file_order_runs.size(), 8u);
  EXPECT_EQ(file_order_runs[0].second, 27u);
  EXPECT_EQ(file_order_runs[1].second, 11u);
}

// The shared tapes with jumps and loops convert both ways; followed, the skipped tone is gone
// and the looped one sounds twice.
TEST(ConvertCommand, SharedFlowTapesConvert) {
  struct Case {
    const char* tape;
    std::size_t times;  // followed length = file order length × times ÷ per
    std::size_t per;
  };
  const Case cases[] = {{"lsp_jump.tzx", 1, 2},
                        {"lsp_loop.tzx", 1, 1},
                        {"lsp_loop2.tzx", 2, 1},
                        {"lsp_loopend.tzx", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tape);
    const auto tape = testing::shared_tape(c.tape);
    if (tape.empty()) GTEST_SKIP() << "no shared tapes folder";
    const ScopedTempDir dir;
    const auto followed = dir.path() / "followed.wav";
    const auto in_file_order = dir.path() / "file_order.wav";
    const auto result =
        run_zarvel({"convert", "--follow-flow", "-o", followed.string(), tape.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(run_zarvel({"convert", "-o", in_file_order.string(), tape.string()}).status, 0);
    // Both orders end on an open pulse, closed by the same millisecond, which repeats with
    // neither loop nor jump.
    EXPECT_EQ((read_wav(followed).samples.size() - 44) * c.per,
              (read_wav(in_file_order).samples.size() - 44) * c.times);
  }
}

// No real tape's flow is refused, nor adds a message: every shared tape, and from the extended
// set a game whose pilots are built by loops and an assembler's tape of every flow block,
// converts following its flow as it does in file order (damaged ones with the same reports).
TEST(ConvertCommand, RealTapesConvertFollowingTheirFlow) {
  auto tapes = testing::shared_tapes();
  if (tapes.empty()) GTEST_SKIP() << "no shared tapes folder";
  for (const char* name : {"zorro_speedlock1.tzx", "zasm_tzx_demo.tzx"}) {
    const auto tape = testing::shared_tape(std::string("../tapes-extended/") + name);
    if (std::filesystem::exists(tape)) tapes.push_back(tape);
  }
  for (const auto& tape : tapes) {
    SCOPED_TRACE(tape.string());
    const auto in_file_order = run_zarvel({"convert", "-o", "/dev/null", tape.string()});
    const auto followed =
        run_zarvel({"convert", "--follow-flow", "-o", "/dev/null", tape.string()});
    EXPECT_EQ(followed.status, in_file_order.status);
    EXPECT_EQ(followed.err, in_file_order.err);
  }
}

// A flow that cannot be followed stops the command before the output is touched.
TEST(ConvertCommand, FlowThatNeverEndsStopsBeforeTheOutput) {
  const auto tape = TapeBuilder().header().pure_tone(2168, 1).jump_to_block(0).write();
  const ScopedTempDir dir;
  const auto kept = dir.path() / "kept.wav";
  std::ofstream(kept) << "before";
  const auto result = run_zarvel({"convert", "--follow-flow", "-o", kept.string(), tape.string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: the tape's flow never ends: block 2 jumps to itself\n");
  EXPECT_EQ(slurp(kept), "before");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // Not followed, the same tape converts.
  EXPECT_EQ(run_zarvel({"convert", "-o", kept.string(), tape.string()}).status, 0);
}

// The pulses keep their lengths; only the value of a full-scale sample changes.
TEST(ConvertCommand, InvertAndVolumeScaleTheSamples) {
  struct Case {
    std::vector<std::string> options;
    short high;  // what a high sample becomes; a low one is its negative
  };
  const Case cases[] = {
      {{}, 32767},           {{"--invert"}, -32767},       {{"--volume", "50"}, 16383},
      {{"--volume=1"}, 327}, {{"--volume", "100"}, 32767}, {{"--invert", "--volume", "25"}, -8191}};
  const auto tape = TapeBuilder().header().pure_tone(2168, 3).pause(2).write();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    const ScopedTempDir dir;
    std::vector<std::string> args = {"convert", "-o", (dir.path() / "o.wav").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(tape.string());
    const auto result = run_zarvel(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const short high = c.high, low = static_cast<short>(-c.high);
    const std::vector<std::pair<short, std::size_t>> expected = {
        {high, 27}, {low, 27}, {high, 27}, {low, 44}, {0, 44}};
    EXPECT_EQ(runs(read_wav(dir.path() / "o.wav").samples), expected);
  }
}

TEST(ConvertCommand, TapeWithoutBlocksGivesAnEmptyWav) {
  const ScopedTempDir dir;
  const auto tape = TapeBuilder().header().write();
  ASSERT_EQ(run_zarvel({"convert", "-o", (dir.path() / "e.wav").string(), tape.string()}).status,
            0);
  const Wav wav = read_wav(dir.path() / "e.wav");
  EXPECT_EQ(wav.info.frames, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "e.wav"), 44u);
}

// Every way the output can fail: a message, status 1, nothing partial left behind, and a
// file that was there before is untouched.
TEST(ConvertCommand, OutputFailuresLeaveNothingBehind) {
  const auto tape = TapeBuilder().header().pure_tone(2168, 20000).write();  // ~1 MB of WAV
  struct Case {
    const char* name;
    std::string output;  // relative to the case's folder unless absolute
    long file_size_limit;
    std::string message;
  };
  // The message names the output ({} in it).
  const Case cases[] = {
      {"missing folder", "missing/out.wav", -1,
       "Cannot open output wav file {}: No such file or directory\n"},
      {"disk full mid-way", "out.wav", 100000, "Cannot write output wav file {}: "},
      {"device full", "/dev/full", -1, "Cannot open output wav file {}: No space left on device\n"},
      {"a folder", "sub", -1, "Cannot open output wav file {}: Is a directory\n"},
      // FLAC says so, and its header comes last: the system's reason, not the encoder's.
      {"flac: missing folder", "missing/out.flac", -1,
       "Cannot open output flac file {}: No such file or directory\n"},
      {"flac: disk full mid-way", "out.flac", 100000,
       "Cannot write output flac file {}: File too large\n"},
      {"flac: device full", "/dev/full", -1,
       "Cannot write output flac file {}: No space left on device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const auto target =
        c.output.starts_with("/") ? std::filesystem::path(c.output) : dir.path() / c.output;
    const std::string message = fmt::format(fmt::runtime(c.message), target.string());
    const bool mid_way = std::string_view(c.name).ends_with("disk full mid-way");
    if (mid_way) std::ofstream(target) << "precious";
    std::vector<std::string> args = {"convert", "-o", target.string(), tape.string()};
    if (std::string_view(c.name).starts_with("flac")) args.push_back("--format=flac");
    const auto result = run_zarvel(args, {{}, c.file_size_limit});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with(message)) << result.err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    if (mid_way) {
      EXPECT_EQ(left, (std::vector<std::string>{target.filename().string(), "sub"}));
      EXPECT_EQ(slurp(target), "precious");
    } else {
      EXPECT_EQ(left, std::vector<std::string>{"sub"});
    }
  }
  struct stat info;
  ASSERT_EQ(stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/full must still be a device";
}

// A WAV file counts its bytes in 32 bits: a longer signal must stop with a message rather
// than leave a file whose sizes have wrapped. A signal far too long is refused before anything
// is written (so /dev/full, which fails every write, still gets that message): a tiny tape can
// declare days of sound. One just past the limit is stopped by the writer when it gets there.
TEST(ConvertCommand, SignalLongerThanAWavCanHoldStops) {
  struct Case {
    const char* name;
    TapeBuilder tape;
    const char* suffix;
    const char* rate;
    const char* target;
  };
  const Case cases[] = {
      // 65.5 s at 40 MHz is 2.6 G samples.
      {"far too long", TapeBuilder().header().pause(65535), ".tzx", "40000000", "/dev/full"},
      // 32767 pulses of 2^31 T-states: some 230 days.
      {"a few PZX bytes of days", TapeBuilder().pzx_header().pzx_pulses({{32767, 0x7FFFFFFF}}),
       ".pzx", "44100", "/dev/full"},
      // 65535 ms at 32.769 MHz is 32786 samples past the limit.
      {"just past the limit", TapeBuilder().header().pause(65535), ".tzx", "32769000", "/dev/null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tape = c.tape.write(c.suffix);
    const auto result = run_zarvel({"convert", "-s", c.rate, "-o", c.target, tape.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, fmt::format("Cannot write output wav file {}: the signal is longer "
                                      "than a WAV file can hold ({} samples)\n",
                                      c.target, kMaxWavSamples));
  }
}

// "-o -" writes the same bytes as a file, sizes in the header included, though nothing is
// sought back to: standard output may be a pipe.
TEST(ConvertCommand, StandardOutputGetsTheSameFile) {
  const auto tape = TapeBuilder()
                        .header()
                        .text_description("x")
                        .pure_tone(2168, 3001)
                        .pause(0)
                        .pulse_sequence({667, 735})
                        .pause(20)
                        .write();
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-s", "22050", "--invert", "--volume", "40"}}) {
    SCOPED_TRACE(::testing::PrintToString(options));
    const ScopedTempDir dir;
    const auto file = dir.path() / "o.wav";
    std::vector<std::string> to_file = {"convert", "-o", file.string()};
    std::vector<std::string> to_stdout = {"convert", "-o", "-"};
    for (auto* args : {&to_file, &to_stdout}) {
      args->insert(args->end(), options.begin(), options.end());
      args->push_back(tape.string());
    }
    ASSERT_EQ(run_zarvel(to_file).status, 0);
    const auto piped = run_zarvel(to_stdout);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_GT(piped.out.size(), 44u + 2 * 3000 * 13);
    EXPECT_TRUE(piped.out == slurp(file)) << "standard output differs from the file";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "-"));
  }
}

TEST(ConvertCommand, WritesIntoDevicesAndFifosDirectly) {
  const auto tape = TapeBuilder().header().pure_tone(2168, 3).write();
  EXPECT_EQ(run_zarvel({"convert", "-o", "/dev/null", tape.string()}).status, 0);
  struct stat info;
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  const ScopedTempDir dir;
  const auto fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = slurp(fifo); });
  const auto result = run_zarvel({"convert", "-o", fifo.string(), tape.string()});
  reader.join();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received.size(), 44u + 2 * (81 + 44));
  EXPECT_EQ(received.substr(0, 4), "RIFF");
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace zarvel
