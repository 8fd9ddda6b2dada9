// The command-line surface, run against the built binary.
#include "app/cli.h"

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/tape_builder.h"

namespace zarvel {
namespace {

using testing::run_zarvel;
using testing::TapeBuilder;

// The command that `args` (argv, the program's name first) parse into; none on a usage error.
std::optional<Command> parse(const std::vector<std::string>& args) {
  // The pointers borrow the characters of the strings in args, so args has to outlive argv; it
  // does, because the caller holds it for the whole call.
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  auto cli = parse_command_line(static_cast<int>(argv.size()), argv.data());
  // A failed parse carries an error that is dropped here, so a test that needs the status or the
  // message calls parse_command_line itself, as PlayOptions does.
  if (!cli) return std::nullopt;
  // The command member is itself an optional, so it can be handed over whole; a successful parse
  // that held no command would also come back as none.
  return std::move(cli->command);
}

// Each row runs the real binary, so parsing, exit status and message are checked together. The
// args here leave out the program's name, unlike those given to parse.
TEST(CommandLine, UsageAndHelp) {
  struct Case {
    std::vector<std::string> args;
    // In these rows 0 is help or version output, 1 is a tape that could not be opened after the
    // options were accepted, and 2 is a command line that was refused.
    int status;
    // Matched as a substring. An empty string is found at position 0 of any text, so it leaves the
    // stream unchecked rather than requiring it to be empty.
    std::string out_has;  // on stdout
    std::string err_has;  // on stderr
  };
  // Rows ending in "Couldn't open x.tzx" show that the options were accepted, since the program
  // went on to the tape. They rely on no x.tzx in the working directory. The numeric rows sit at
  // the edges: 4294967296 is one more than an unsigned 32-bit number holds, 2147483648 one more
  // than a signed one, and volume is refused at 0 and 101 but accepted at 1 and 100.
  const Case cases[] = {
      {{}, 2, "zarvel: A utility for interacting with TZX / CDT / TAP / CSW / PZX tape files", ""},
      {{"-V"}, 0, "zarvel 0.3.1", ""},
      {{"--version"}, 0, "zarvel 0.3.1", ""},
      {{"convert"}, 2, "", "FILE_NAME is required"},
      {{"inspect"}, 2, "", "FILE_NAME is required"},
      {{"frobnicate", "x.tzx"}, 2, "", ""},
      {{"convert", "-s", "abc", "x.tzx"}, 2, "", "--sample-rate"},
      {{"convert", "-s", "-1", "x.tzx"}, 2, "", ""},
      {{"convert", "-s", "4294967296", "x.tzx"}, 2, "", "--sample-rate"},
      {{"convert", "-s", "08000", "x.tzx"}, 1, "", "Couldn't open x.tzx"},  // decimal, accepted
      {{"play", "-b", "0x10", "x.tzx"}, 2, "", "--buffer-length-ms"},
      {{"convert", "-d", "2147483648", "x.tzx"}, 2, "", "--playback-duration-percent"},
      {{"convert", "--playback-duration-percent=-50", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"convert", "--playback-duration-percent=150", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"play", "-p", "commodore", "x.tzx"}, 2, "", "--platform"},
      {{"inspect", "-w", "x.tzx"}, 1, "", "Couldn't open x.tzx: No such file or directory"},
      {{"inspect", "/"}, 1, "", "Couldn't open /: Is a directory"},
      {{"convert", "-h"}, 0, "Convert a tape file to wav", ""},
      {{"play", "--not-48k", "x.tzx"}, 2, "", "--not-48k requires --follow-flow"},
      {{"play", "--follow-flow", "--not-48k", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"inspect", "--follow-flow", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"convert", "--follow-flow", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"convert", "--volume", "0", "x.tzx"}, 2, "", "--volume"},
      {{"convert", "--volume", "101", "x.tzx"}, 2, "", "--volume"},
      {{"play", "--volume", "abc", "x.tzx"}, 2, "", "--volume"},
      {{"play", "--volume=-5", "x.tzx"}, 2, "", "--volume"},
      {{"convert", "--volume", "1", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"play", "--invert", "--volume=100", "x.tzx"}, 1, "", "Couldn't open x.tzx"},
      {{"inspect", "--invert", "x.tzx"}, 2, "", "--invert"},
      {{"convert", "-j", "0", "x.tzx"}, 2, "", "--jobs"},
      {{"convert", "--jobs=x", "x.tzx", "y.tzx"}, 2, "", "--jobs"},
      {{"play", "-j", "2", "x.tzx"}, 2, "", "-j"},
      {{"play", "x.tzx", "y.tzx"}, 2, "", "y.tzx"},
      {{"inspect", "x.tzx", "y.tzx"}, 2, "", "inspect lists one tape, and 2 were given"},
      {{"inspect", "-j", "2", "x.tzx"}, 2, "", "--jobs requires --check"},
      {{"inspect", "--check", "--json", "x.tzx"}, 2, "", "--json"},
      {{"inspect", "-p", "c64", "x.tzx"}, 2, "", "--platform"},
      {{"convert", "-j", "1", "x.tzx", "y.tzx"},
       1,
       "",
       "x.tzx: Couldn't open x.tzx: No such file or directory\ny.tzx: Couldn't open y.tzx: No "
       "such file or directory\n2 of 2 tapes were not converted\n"},
      {{"convert", "x.tzx", "-o", "x.wav", "y.tzx"}, 2, "", "into one file, x.wav"},
  };
  for (const Case& c : cases) {
    // Adds the arguments to any failure message below, as the loop would otherwise not show which
    // row failed.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto result = run_zarvel(c.args);
    // The status is compared first with stderr attached, which usually tells why the binary ended
    // differently.
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.out.find(c.out_has), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(c.err_has), std::string::npos) << result.err;
  }
}

// The short and long forms must both name the options, their value names and the tape argument;
// only the long one carries the extra explanations.
TEST(CommandLine, ShortHelpAndLongHelpTexts) {
  const auto short_help = run_zarvel({"play", "-h"});
  const auto long_help = run_zarvel({"play", "--help"});
  for (const char* text :
       {"-p,--platform", "PLATFORM", "-s,--sample-rate", "SAMPLE_RATE", "-b,--buffer-length-ms",
        "BUFFER_LENGTH_MS", "-d,--playback-duration-percent", "PLAYBACK_DURATION_PERCENT",
        "FILE_NAME", "The tape file (tzx / cdt / tap / csw / pzx)",
        "The sample rate to use for playback. Defaults to 44100 if not supplied"}) {
    EXPECT_NE(short_help.out.find(text), std::string::npos) << text;
    EXPECT_NE(long_help.out.find(text), std::string::npos) << text;
  }
  // This absence is what separates the two forms: without it, -h could print the full text and the
  // other checks would still pass.
  EXPECT_EQ(short_help.out.find("Only used by play mode"), std::string::npos);
  EXPECT_NE(long_help.out.find("Only used by play mode - does not affect convert."),
            std::string::npos);
  EXPECT_NE(long_help.out.find("Does not affect playback: use the --playback-duration-percent"),
            std::string::npos);
  EXPECT_NE(long_help.out.find("Positive numbers increase playback duration."), std::string::npos);
  const auto convert_help = run_zarvel({"convert", "-h"});
  EXPECT_NE(convert_help.out.find("-o,--output-file-name"), std::string::npos);
  EXPECT_NE(convert_help.out.find("OUTPUT_FILE_NAME"), std::string::npos);
  const auto inspect_help = run_zarvel({"inspect", "-h"});
  EXPECT_NE(inspect_help.out.find("Include waveforms in the inspection"), std::string::npos);
}

// Checks the path from arguments through parse to config_for, including the platform that is
// chosen from the file name when -p is absent.
TEST(CommandLine, ConfigFromOptionsAndFileName) {
  struct Case {
    std::vector<std::string> args;
    // Members are given by position: platform, sample rate, buffer length, duration percent,
    // invert, volume. Those left off a row take the defaults of Config, so reordering its members
    // would change what the rows mean.
    Config expected;
  };
  // The extension selects the platform whatever its case, so x.cdt and x.CDT both give AmstradCPC,
  // while an explicit -p wins over it. Only the last path component counts: dir.cdt/x has no
  // extension of its own and falls back to ZXSpectrum. Options not given leave 44100, 200 and 0.
  const Case cases[] = {
      {{"zarvel", "play", "x.cdt"}, {Platform::AmstradCPC, 44100, 200, 0}},
      {{"zarvel", "play", "x.CDT"}, {Platform::AmstradCPC, 44100, 200, 0}},
      {{"zarvel", "play", "-p", "zx-spectrum", "x.cdt"}, {Platform::ZXSpectrum, 44100, 200, 0}},
      {{"zarvel", "play", "x"}, {Platform::ZXSpectrum, 44100, 200, 0}},
      {{"zarvel", "play", "dir.cdt/x"}, {Platform::ZXSpectrum, 44100, 200, 0}},
      {{"zarvel", "convert", "-p", "amstrad-cpc", "-s", "22050", "-b", "45", "-d", "100", "a.tzx"},
       {Platform::AmstradCPC, 22050, 45, 100}},
      {{"zarvel", "convert", "--sample-rate=48000", "--playback-duration-percent=-50", "a.tzx"},
       {Platform::ZXSpectrum, 48000, 200, -50}},
      {{"zarvel", "inspect", "x.cdt"}, {Platform::AmstradCPC, 44100, 200, 0}},
      {{"zarvel", "inspect", "-p", "zx-spectrum", "x.cdt"}, {Platform::ZXSpectrum, 44100, 200, 0}},
      {{"zarvel", "inspect", "--platform", "amstrad-cpc", "x.tzx"},
       {Platform::AmstradCPC, 44100, 200, 0}},
      {{"zarvel", "play", "--invert", "x.tzx"}, {Platform::ZXSpectrum, 44100, 200, 0, true}},
      {{"zarvel", "convert", "--volume", "35", "x.tzx"},
       {Platform::ZXSpectrum, 44100, 200, 0, false, 35}},
      {{"zarvel", "convert", "--volume=7", "--invert", "x.tzx"},
       {Platform::ZXSpectrum, 44100, 200, 0, true, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto command = parse(c.args);
    // Must be an ASSERT, because the next line dereferences the optional. It ends the whole test,
    // so later rows do not run after a failure here.
    ASSERT_TRUE(command.has_value());
    const Config config = config_for(*command);
    EXPECT_EQ(config.platform, c.expected.platform);
    EXPECT_EQ(config.sample_rate, c.expected.sample_rate);
    EXPECT_EQ(config.buffer_length_ms, c.expected.buffer_length_ms);
    EXPECT_EQ(config.playback_duration_percent, c.expected.playback_duration_percent);
    EXPECT_EQ(config.invert, c.expected.invert);
    EXPECT_EQ(config.volume_percent, c.expected.volume_percent);
  }
}

TEST(CommandLine, FlowOptions) {
  const char* const convert_argv[] = {"zarvel", "convert", "x.tzx"};
  // The count has to match the three entries of convert_argv, as the array has no terminating null
  // pointer.
  const auto plain = parse_command_line(3, convert_argv);
  ASSERT_TRUE(plain.has_value());
  // Following the flow is off unless asked for. std::get throws if the parser chose another
  // subcommand, which also fails the test.
  EXPECT_FALSE(std::get<ConvertArgs>(*plain->command).follow_flow);
}

// The machine (--not-48k is the old spelling of 128k), the device, and the list of devices,
// which names no tape.
TEST(CommandLine, PlayOptions) {
  // The defaults describe a plain play command, so a row spells out only what differs. When parses
  // is false the remaining members are not looked at.
  struct Case {
    std::vector<std::string> args;
    bool parses;
    bool machine_48k = true;
    std::optional<std::string> device = {};
    bool list_devices = false;
  };
  // The machine is 48k unless changed, and can be chosen only together with --follow-flow. Giving
  // --not-48k and --machine together is refused even though each is valid alone. A tape is
  // required except with --list-devices, which in turn refuses one.
  const Case cases[] = {
      {{"zarvel", "play", "--follow-flow", "x.tzx"}, true},
      {{"zarvel", "play", "--follow-flow", "--not-48k", "x.tzx"}, true, false},
      {{"zarvel", "play", "--follow-flow", "--machine", "128k", "x.tzx"}, true, false},
      {{"zarvel", "play", "--follow-flow", "--machine", "48k", "x.tzx"}, true, true},
      {{"zarvel", "play", "--follow-flow", "--machine", "16k", "x.tzx"}, false},
      {{"zarvel", "play", "--machine", "128k", "x.tzx"}, false},  // only with a flow
      {{"zarvel", "play", "--follow-flow", "--not-48k", "--machine", "48k", "x.tzx"}, false},
      {{"zarvel", "play", "--device", "USB", "x.tzx"}, true, true, "USB"},
      {{"zarvel", "play", "--list-devices"}, true, true, {}, true},
      {{"zarvel", "play", "--list-devices", "x.tzx"}, false},
      {{"zarvel", "play"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<const char*> argv;
    // Borrowed pointers again: c.args lives in the cases array, so they stay valid through the
    // parse.
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Parsed in this process rather than through the helper, because the refused rows need the
    // error. Both streams are captured around the call, so usage text does not mix with the test's
    // own output.
    const auto cli = parse_command_line(static_cast<int>(argv.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    // Both captures end before the first assertion, so an early return cannot leave a stream
    // redirected. The stderr text is kept to explain a mismatch, while stdout is discarded.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(cli.has_value(), c.parses) << errors;
    if (!cli) {
      // A refused row must fail as a usage error, not merely fail; there is then no command to
      // look at, hence the continue.
      EXPECT_EQ(cli.error().status, kExitUsage);
      continue;
    }
    const auto& play = std::get<PlayArgs>(*cli->command);
    EXPECT_EQ(play.machine_48k, c.machine_48k);
    EXPECT_EQ(play.device, c.device);
    EXPECT_EQ(play.list_devices, c.list_devices);
  }
  const auto help = run_zarvel({"play", "--help"});
  EXPECT_NE(help.out.find("--machine"), std::string::npos);
  EXPECT_NE(help.out.find("--device"), std::string::npos);
  // The old spelling still parses, as the rows above show, but is kept out of the help.
  EXPECT_EQ(help.out.find("--not-48k"), std::string::npos);
}

// The tapes of convert, in the order given, each with its own platform, and how many at once.
TEST(CommandLine, ConvertTakesSeveralTapes) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
    // Parallel to files: entry i is the platform expected for tape i, so both lists need the same
    // length.
    std::vector<Platform> platforms;
    // Empty when -j is not given, which keeps "not specified" distinct from an explicit 1.
    std::optional<std::uint32_t> jobs;
    std::optional<std::string> output;
  };
  const auto zx = Platform::ZXSpectrum, cpc = Platform::AmstradCPC;
  // Without -p each tape is judged by its own extension, so a.tzx, b.CDT and c give zx, cpc and
  // zx; with -p the one choice covers them all. Options may stand between tapes, as -o does, and
  // after -- a name beginning with a dash is taken as a tape.
  const Case cases[] = {
      {{"zarvel", "convert", "a.tzx"}, {"a.tzx"}, {zx}, {}, {}},
      {{"zarvel", "convert", "a.tzx", "b.CDT", "c"},
       {"a.tzx", "b.CDT", "c"},
       {zx, cpc, zx},
       {},
       {}},
      {{"zarvel", "convert", "-p", "amstrad-cpc", "a.tzx", "b.cdt"},
       {"a.tzx", "b.cdt"},
       {cpc, cpc},
       {},
       {}},
      {{"zarvel", "convert", "-j", "3", "a.cdt", "-o", "out/", "b.tzx"},
       {"a.cdt", "b.tzx"},
       {cpc, zx},
       3,
       "out/"},
      {{"zarvel", "convert", "--jobs=1", "--", "-a.tzx"}, {"-a.tzx"}, {zx}, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto command = parse(c.args);
    ASSERT_TRUE(command.has_value());
    // get_if yields null for another subcommand, so the check below reports a plain failure
    // instead of an exception.
    const auto* args = std::get_if<ConvertArgs>(&*command);
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(args->file_names, c.files);
    // The single-file member must agree with the first entry of the list.
    EXPECT_EQ(args->file.file_name, c.files.front());
    EXPECT_EQ(args->jobs, c.jobs);
    EXPECT_EQ(args->output_file_name, c.output);
    // The loop indexes the expected lists, not the parsed one, so a parse that returned too few
    // names cannot cause an out-of-range read.
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(config_for(args->config, c.files[i]).platform, c.platforms[i]) << c.files[i];
    }
  }
}

// Files that fail at the header must be refused before anything is listed.
TEST(CommandLine, HeaderStops) {
  struct Case {
    const char* name;
    testing::Bytes bytes;
    std::string message;
  };
  // The first two end before the header can be read in full, which gives the same message for no
  // bytes and for three. The last is long enough, so its contents are reported instead: the first
  // eight of its ten bytes, in decimal, with the offset where they were read.
  const Case cases[] = {
      {"empty", {}, "File not in TZX format: failed to fill whole buffer\n"},
      {"short", {'Z', 'X', 'T'}, "File not in TZX format: failed to fill whole buffer\n"},
      {"zip",
       {80, 75, 3, 4, 20, 0, 0, 0, 1, 2},
       "File not in TZX format: bad magic at 0x0: [80, 75, 3, 4, 20, 0, 0, 0]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = TapeBuilder().raw(c.bytes).write();
    const auto result = run_zarvel({"inspect", file.string()});
    EXPECT_EQ(result.status, 1);
    // Compared whole, unlike the substring checks in UsageAndHelp, so extra text or a missing
    // newline fails too.
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace zarvel
