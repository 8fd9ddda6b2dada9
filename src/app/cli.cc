/*
 * Turns argv into one plain record for the chosen command, and later turns that record into
 * playback settings. parse_command_line declares the options on a CLI11 parser that writes into
 * local strings and argument structs, runs it, applies the checks that span several options, and
 * moves the finished struct into Cli. Numbers with limits stay text while parsing: a validator
 * checks the text, and parse_number reads the same text again afterwards, so both places must use
 * the same type. An optional setting that was not given stays an empty optional, which config_for
 * then replaces with a default or, for the platform, with what the file name says.
 */
#include "app/cli.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace zarvel {
namespace {

constexpr std::string_view kVersion = "0.3.1";
// The lowest sample rate taken: at 8000 samples per second the ROM's shortest pulse (855
// T-states) still rounds to two samples; at 0 or 1 a WAV holds no tape at all.
constexpr std::uint32_t kMinSampleRate = 8000;

// CLI11 stores a description when the option is declared, so the choice between short and long
// wording has to be made before parsing. That is why parse_command_line scans argv with
// asks_for_long_help first and passes this object to the helpers.
struct HelpTexts {
  bool long_form;
  std::string pick(std::string_view short_text, std::string_view long_text) const {
    // Returns a string of its own, not a view, so the result outlives a temporary argument such as
    // the fmt::format text in add_tape_options.
    return std::string(long_form ? long_text : short_text);
  }
};

// Strict decimal within T's range: no octal, hex, spaces or signs on unsigned values.
template <typename T>
std::optional<T> parse_number(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  const char* begin = text.data();
  if constexpr (std::is_unsigned_v<T>) {
    // std::from_chars accepts no leading plus, so one is stepped over for unsigned types: "+8000"
    // reads as 8000, while "++8000" stops at the second plus and fails. Signed types get no such
    // step, so "+5" is refused as a percentage.
    if (begin != end && *begin == '+') ++begin;
  }
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // from_chars reports success even when it stops early, so the test on ptr is what refuses
  // "44100Hz", or "0x10", where it stops after the 0. Overflow arrives through ec: "300" read as
  // std::uint8_t gives nullopt, not a wrapped number.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

// Accepts the whole range of T: for std::uint32_t "4294967295" passes and "4294967296" gets the
// message. Options with tighter limits, such as the sample rate, bring their own lambda instead.
template <typename T>
CLI::Validator number_validator(std::string_view name) {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // CLI11 takes an empty string as acceptance and other text as the error to show. The
        // parsed number is dropped here and read again after parsing.
        if (parse_number<T>(text)) return {};
        return fmt::format("Value {} is not a valid number in {}..{}", text,
                           std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      },
      std::string(name));
}

// Used by inspect directly and by convert and play through ConfigTexts. The check admits exactly
// these two spellings, which platform_of relies on; add_tape_options repeats the list with other
// help text, so the two lists must be changed together.
CLI::Option* add_platform_option(CLI::App& command, std::string& platform, const HelpTexts& help) {
  return command
      .add_option("-p,--platform", platform,
                  help.pick("The platform. Determined automatically from the filename if not "
                            "supplied",
                            "The platform. Determined automatically from the filename if not "
                            "supplied.\n\nDoes not affect playback: use the "
                            "--playback-duration-percent option to adjust playback speed."))
      ->type_name("PLATFORM")
      ->check(CLI::IsMember({"amstrad-cpc", "zx-spectrum"}));
}

// An empty result means the option was not given, so the file name can still decide later. Only
// one name is compared because the check on the option has let through just two; a third name
// added there would come out as ZXSpectrum unless it is handled here too.
std::optional<Platform> platform_of(const CLI::Option* option, const std::string& platform) {
  if (option->count() == 0) return std::nullopt;
  return platform == "amstrad-cpc" ? Platform::AmstradCPC : Platform::ZXSpectrum;
}

// Option values as typed; converted once parsing has succeeded.
struct ConfigTexts {
  // CLI11 keeps references to these strings and to `invert`, and writes to them during parsing, so
  // the object must stay in place from add_to until the parse is over. The option pointers belong
  // to the CLI::App and are usable only while it exists.
  std::string platform, sample_rate, buffer_length_ms, playback_duration_percent, volume;
  bool invert = false;
  CLI::Option* platform_option = nullptr;
  CLI::Option* volume_option = nullptr;
  CLI::Option* sample_rate_option = nullptr;
  CLI::Option* buffer_option = nullptr;
  CLI::Option* percent_option = nullptr;

  // Must run before the parse and before args(), which dereferences the pointers set here. convert
  // and play each call it on their own object, so their values do not mix.
  void add_to(CLI::App& command, const HelpTexts& help) {
    platform_option = add_platform_option(command, platform, help);
    sample_rate_option =
        command
            .add_option("-s,--sample-rate", sample_rate,
                        "The sample rate to use for playback. Defaults to 44100 if not supplied")
            ->type_name("SAMPLE_RATE")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                  const auto value = parse_number<std::uint32_t>(text);
                  // Unreadable text and a rate that is too low share one message. "7999" parses
                  // but is refused, "8000" passes, and "5000000000" is refused because it does not
                  // fit 32 bits.
                  if (value && *value >= kMinSampleRate) return {};
                  return fmt::format(
                      "Value {} is not a sample rate in {}..{}: fewer samples per second "
                      "cannot carry a tape's pulses",
                      text, kMinSampleRate, std::numeric_limits<std::uint32_t>::max());
                },
                fmt::format("{}..", kMinSampleRate)));
    buffer_option =
        command
            .add_option("-b,--buffer-length-ms", buffer_length_ms,
                        help.pick("The length of the playback buffer in ms. Defaults to 200ms if "
                                  "not supplied",
                                  "The length of the playback buffer in ms. Defaults to 200ms if "
                                  "not supplied.\n\nOnly used by play mode - does not affect "
                                  "convert."))
            ->type_name("BUFFER_LENGTH_MS")
            ->check(number_validator<std::uint32_t>("u32"));
    percent_option =
        command
            .add_option("-d,--playback-duration-percent", playback_duration_percent,
                        help.pick("Playback speed adjustment: a positive or negative integer "
                                  "percentage",
                                  "Playback speed adjustment: a positive or negative integer "
                                  "percentage.\n\nPositive numbers increase playback duration. "
                                  "Defaults to zero (standard playback speed) if not supplied."))
            ->type_name("PLAYBACK_DURATION_PERCENT")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                  const auto value = parse_number<std::int32_t>(text);
                  // Negative values shorten playback and -100 would take away all of it, so the
                  // bound is strict: "-99" passes and "-100" does not. The upper end is simply the
                  // largest std::int32_t.
                  if (value && *value > -100) return {};
                  return fmt::format(
                      "Value {} is not a percentage in -99..{}: -100 or less leaves no pulse", text,
                      std::numeric_limits<std::int32_t>::max());
                },
                "-99.."));
    // No option pointer is kept for this flag, since false already means the same as not given.
    command.add_flag("--invert", invert,
                     help.pick("Invert the signal's polarity: high becomes low",
                               "Invert the signal's polarity: high becomes low.\n\nFor machines "
                               "and interfaces that read the tape's pulses upside down."));
    volume_option =
        command
            .add_option("--volume", volume,
                        help.pick("The signal's amplitude as a percentage of full scale, 1 to "
                                  "100. Defaults to 100 if not supplied",
                                  "The signal's amplitude as a percentage of full scale, 1 to "
                                  "100. Defaults to 100 if not supplied.\n\nLower it for an "
                                  "input that distorts at full scale."))
            ->type_name("PERCENT")
            ->check(CLI::Validator(
                [](std::string& text) -> std::string {
                  const auto value = parse_number<std::uint8_t>(text);
                  // "0" fails the lower bound and "101" the upper one, while "256" already fails
                  // in parse_number because it does not fit std::uint8_t.
                  if (value && *value >= 1 && *value <= 100) return {};
                  return fmt::format("Value {} is not a percentage in 1..100", text);
                },
                "1..100"));
  }

  // Call only after a successful parse: the validators have then accepted each text that was
  // given, so parse_number yields a value for it. With just "-s 48000" typed, sample_rate holds
  // 48000 and the other optionals stay empty for config_for to fill.
  ConfigArgs args() const {
    ConfigArgs args;
    args.platform = platform_of(platform_option, platform);
    if (sample_rate_option->count() > 0)
      args.sample_rate = parse_number<std::uint32_t>(sample_rate);
    if (buffer_option->count() > 0) {
      args.buffer_length_ms = parse_number<std::uint32_t>(buffer_length_ms);
    }
    if (percent_option->count() > 0) {
      args.playback_duration_percent = parse_number<std::int32_t>(playback_duration_percent);
    }
    args.invert = invert;
    if (volume_option->count() > 0) args.volume_percent = parse_number<std::uint8_t>(volume);
    return args;
  }
};

// `extra` ends the first sentence, for what one command does besides.
CLI::Option* add_follow_flow(CLI::App& command, bool& follow_flow, std::string_view verb,
                             std::string_view extra = "") {
  // `verb` opens the sentence, so convert's help begins "Render the blocks in the order". The
  // returned option lets the caller tie others to it with needs, excludes or a count check.
  return command.add_flag("--follow-flow", follow_flow,
                          fmt::format("{} the blocks in the order the tape's loops, jumps and "
                                      "calls give{}. Without it every block sounds once, in file "
                                      "order",
                                      verb, extra));
}

// With `required` false the parser lets a missing name through, and the caller has to test count()
// itself, as parse_command_line does for play.
CLI::Option* add_file_name(CLI::App& command, std::string& file_name, bool required = true) {
  return command.add_option("FILE_NAME", file_name, "The tape file (tzx / cdt / tap / csw / pzx)")
      ->required(required)
      ->type_name("FILE_NAME");
}

// Zero is refused, and leaving the option out is the way to ask for the default. No core count is
// looked up here; the caller's `jobs` optional just stays empty.
CLI::Option* add_jobs_option(CLI::App& command, std::string& jobs, std::string_view what) {
  return command
      .add_option("-j,--jobs", jobs, fmt::format("{}. Defaults to the number of cores", what))
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            const auto value = parse_number<std::uint32_t>(text);
            if (value && *value >= 1) return {};
            return fmt::format("Value {} is not a count of 1 or more", text);
          },
          "1.."));
}

// -o and -p of the commands that write a tape: decode and record. `default_name` ends the
// short help's first sentence, `default_more` the long one's.
std::pair<CLI::Option*, CLI::Option*> add_tape_options(CLI::App& command, std::string& output,
                                                       std::string& platform, const HelpTexts& help,
                                                       std::string_view default_name,
                                                       std::string_view default_more) {
  // This sentence has no full stop so that both forms can build on it: the short help uses it as
  // it is, and the long one adds `default_more`, a full stop and the notes on formats. For record
  // it goes on with " in the current folder, of the time the recording starts".
  const std::string first = fmt::format(
      "The tape file to write: .tzx, .cdt, .tap, .pzx or .csw. Defaults to {}", default_name);
  CLI::Option* output_option =
      command
          .add_option("-o,--output-file-name", output,
                      help.pick(first, fmt::format("{}{}.\n\nA TAP file holds only standard "
                                                   "speed blocks; a CSW file holds the whole "
                                                   "recording as pulses.",
                                                   first, default_more)))
          ->type_name("TAPE");
  CLI::Option* platform_option =
      command
          .add_option("-p,--platform", platform,
                      "The platform whose blocks to look for. From the tape's name if not "
                      "supplied (.cdt: amstrad-cpc)")
          ->type_name("PLATFORM")
          ->check(CLI::IsMember({"amstrad-cpc", "zx-spectrum"}));
  // Both members have the same type, so swapping them would still compile. Callers unpack the
  // output option first and the platform option second.
  return {output_option, platform_option};
}

// Looks only for the exact word "--help", starting after the program name; "-h" therefore gets the
// short texts. It decides the wording alone, and the parser still handles the option itself.
bool asks_for_long_help(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Arguments after "--" are positional, so a file named "--help" there does not switch the
    // wording.
    if (arg == "--") return false;
    if (arg == "--help") return true;
  }
  return false;
}

}  // namespace

// The parser writes into locals of this function, so they have to be alive when app.parse runs and
// are read only after it. Each command has its own locals, so options with the same name on two
// commands do not share a target.
Result<Cli> parse_command_line(int argc, const char* const* argv) {
  const HelpTexts help{asks_for_long_help(argc, argv)};
  CLI::App app("zarvel: A utility for interacting with TZX / CDT / TAP / CSW / PZX tape files",
               "zarvel");
  // The minimum of zero lets a line without a command parse. Cli::command is then left empty, so a
  // caller has to test it before use.
  app.require_subcommand(0, 1);
  // CallForVersion derives from CLI::Success, so the throw leaves app.parse and lands in the first
  // handler below, where app.exit prints the text and returns 0.
  app.add_flag_callback(
      "-V,--version", [] { throw CLI::CallForVersion(fmt::format("zarvel {}", kVersion), 0); },
      "Print version information and exit");

  CLI::App* convert = app.add_subcommand("convert", "Convert a tape file to wav");
  ConfigTexts convert_config;
  ConvertArgs convert_args;
  std::string output_file_name, jobs;
  convert_config.add_to(*convert, help);
  convert
      ->add_option("FILE_NAME", convert_args.file_names,
                   help.pick("The tape file (tzx / cdt / tap / csw / pzx), or several: each "
                             "becomes a wav of its own",
                             "The tape file (tzx / cdt / tap / csw / pzx), or several: each "
                             "becomes a wav of its own.\n\nA file that fails is reported by name "
                             "and the others go "
                             "on; the exit status is 1 when any failed."))
      ->required()
      ->type_name("FILE_NAME");
  // The name is passed on as typed: neither "-" nor a trailing slash is interpreted in this
  // function.
  CLI::Option* output_option =
      convert
          ->add_option("-o,--output-file-name", output_file_name,
                       help.pick("The filename to output to. Defaults to the same name as the "
                                 "tape file with a .wav extension if not supplied",
                                 "The filename to output to. Defaults to the same name as the "
                                 "tape file with a .wav extension if not supplied.\n\n- "
                                 "writes the wav to standard output. A name ending in / is a "
                                 "folder: each tape's wav goes into it, under the tape's name. "
                                 "Several tapes need a folder or no -o at all."))
          ->type_name("OUTPUT_FILE_NAME");
  add_follow_flow(*convert, convert_args.follow_flow, "Render");
  std::string format;
  // The pointer is kept to tell "--format wav" from no --format at all. Without the option,
  // ConvertArgs::format stays empty and the output's extension can decide.
  CLI::Option* format_option =
      convert
          ->add_option("--format", format,
                       "The output's format: wav or flac (lossless, smaller). Defaults to what "
                       "the output's extension says, else wav")
          ->type_name("FORMAT")
          ->check(CLI::IsMember({"wav", "flac"}));
  CLI::Option* jobs_option = add_jobs_option(*convert, jobs, "How many tapes to convert at once");

  CLI::App* inspect = app.add_subcommand("inspect", "Inspect a tape file");
  InspectArgs inspect_args;
  std::string inspect_platform, inspect_jobs;
  inspect
      ->add_option("FILE_NAME", inspect_args.file_names,
                   help.pick("The tape file (tzx / cdt / tap / csw / pzx); with --check, any "
                             "number of them",
                             "The tape file (tzx / cdt / tap / csw / pzx); with --check, any "
                             "number of them.\n\nWithout --check one tape is listed."))
      ->required()
      ->type_name("FILE_NAME");
  CLI::Option* inspect_platform_option = add_platform_option(*inspect, inspect_platform, help);
  CLI::Option* waveforms_option = inspect->add_flag("-w,--waveforms", inspect_args.waveforms,
                                                    "Include waveforms in the inspection");
  CLI::Option* inspect_follow_flow = add_follow_flow(*inspect, inspect_args.follow_flow, "List");
  CLI::Option* json_option = inspect->add_flag(
      "--json", inspect_args.json, "Print the inspection as one JSON document, for scripts");
  // CLI11 applies excludes in both directions, so "--json --check" is refused just like "--check
  // --json". The three excluded options have to be declared earlier because their pointers are
  // needed here.
  CLI::Option* check_option =
      inspect
          ->add_flag("--check", inspect_args.check,
                     help.pick("Check each tape instead of listing it: one line per tape, ok "
                               "or its first problem",
                               "Check each tape instead of listing it: one line per tape, ok "
                               "or its first problem.\n\nA problem is a block that cannot be "
                               "read, a bad checksum or a flow that cannot be followed. The exit "
                               "status is 1 when any tape has one. No file is written."))
          ->excludes(waveforms_option)
          ->excludes(json_option)
          ->excludes(inspect_follow_flow);
  // needs works one way only: --jobs without --check is refused, but --check alone is accepted.
  CLI::Option* inspect_jobs_option =
      add_jobs_option(*inspect, inspect_jobs, "How many tapes to check at once")
          ->needs(check_option);

  CLI::App* play = app.add_subcommand("play", "Play a tape file");
  ConfigTexts play_config;
  PlayArgs play_args;
  play_config.add_to(*play, help);
  // Not required by the parser: --list-devices names no tape.
  CLI::Option* play_file = add_file_name(*play, play_args.file.file_name, false);
  CLI::Option* play_follow_flow =
      add_follow_flow(*play, play_args.follow_flow, "Play",
                      ", pausing at the tape's stop blocks until space is pressed");
  std::string machine, device;
  CLI::Option* machine_option =
      play->add_option("--machine", machine,
                       "The machine that loads: 48k (the default) or 128k. A block that stops "
                       "the tape only on a 48K machine stops it only with 48k")
          ->type_name("MACHINE")
          ->check(CLI::IsMember({"48k", "128k"}))
          ->needs(play_follow_flow);
  bool not_48k = false;
  // The older spelling of --machine 128k, kept for scripts; out of the help, where the parser
  // would name it no more in its errors, so they are told below.
  CLI::Option* not_48k_option =
      play->add_flag("--not-48k", not_48k, "The same as --machine 128k")->group("");
  CLI::Option* device_option =
      play->add_option("--device", device,
                       "The audio output device: its name as --list-devices shows it, or a part "
                       "of it that only it has. Defaults to the system's default output")
          ->type_name("NAME");
  // This refuses a tape name together with the flag. The opposite case, neither a name nor the
  // flag, is caught after parsing.
  play->add_flag("--list-devices", play_args.list_devices, "List the audio output devices and exit")
      ->excludes(play_file);

  CLI::App* decode =
      app.add_subcommand("decode", "Decode a recording of a tape's sound into a tape file");
  DecodeArgs decode_args;
  std::string decode_output, decode_platform, decode_channel;
  decode
      ->add_option("RECORDING", decode_args.file.file_name,
                   help.pick("The recording (wav, flac, ... any rate from 8000 Hz), - for "
                             "standard input",
                             "The recording (wav, flac, ... any rate from 8000 Hz), - for "
                             "standard input.\n\nA stereo recording is decoded from the channel "
                             "with the stronger signal unless --channel says which."))
      ->required()
      ->type_name("RECORDING");
  const auto [decode_output_option, decode_platform_option] =
      add_tape_options(*decode, decode_output, decode_platform, help,
                       "the recording's name with .tzx (.cdt for the CPC)", "");
  CLI::Option* decode_channel_option =
      decode->add_option("-c,--channel", decode_channel, "The channel to decode, from 1")
          ->type_name("N")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                const auto value = parse_number<std::uint8_t>(text);
                if (value && *value >= 1) return {};
                return fmt::format("Value {} is not a channel number in 1..255", text);
              },
              "1..255"));
  decode->add_flag("--json", decode_args.json,
                   "Also print the report as one JSON document on standard output");

  CLI::App* record = app.add_subcommand(
      "record", "Record a tape from an audio input and decode it as it plays into a tape file");
  RecordArgs record_args;
  std::string record_output, record_platform, record_device, keep_audio, seconds;
  const auto [record_output_option, record_platform_option] = add_tape_options(
      *record, record_output, record_platform, help, "recording-DATE-TIME.tzx (.cdt for the CPC)",
      " in the current folder, of the time the recording starts");
  CLI::Option* record_device_option =
      record
          ->add_option("--device", record_device,
                       "The audio capture device: its name as --list-devices shows it, or a "
                       "part of it that only it has. Defaults to the system's default input")
          ->type_name("NAME");
  CLI::Option* keep_audio_option =
      record
          ->add_option("--keep-audio", keep_audio,
                       help.pick("Also keep the recording itself in FILE: .flac (lossless, "
                                 "smaller) or .wav",
                                 "Also keep the recording itself in FILE: .flac (lossless, "
                                 "smaller) or .wav, mono, 16 bits, 44100 Hz.\n\nzarvel decode "
                                 "reads it again, for another platform or tape format."))
          ->type_name("FILE");
  CLI::Option* seconds_option =
      record
          ->add_option("--seconds", seconds,
                       "Stop by itself after recording that long. Without it, recording goes on "
                       "until q (or Ctrl+C)")
          ->type_name("N")
          ->check(CLI::Validator(
              [](std::string& text) -> std::string {
                const auto value = parse_number<std::uint32_t>(text);
                if (value && *value >= 1) return {};
                return fmt::format("Value {} is not a count of seconds of 1 or more", text);
              },
              "1.."));
  CLI::Option* record_json_option = record->add_flag(
      "--json", record_args.json, "Also print the report as one JSON document on standard output");
  CLI::Option* record_list_option = record->add_flag("--list-devices", record_args.list_devices,
                                                     "List the audio capture devices and exit");

  // With no arguments the help is printed to standard output, yet the result is a usage failure.
  // Its message is empty because the text is already out.
  if (argc <= 1) {
    std::fputs(app.help().c_str(), stdout);
    return tl::unexpected(Failure{"", kExitUsage});
  }
  // The checks after app.parse throw CLI11's own error types inside this block, so they are
  // printed and turned into a status by the same handlers as the parser's errors.
  try {
    app.parse(argc, argv);
    // The test on parsed() matters: the count of play's file is also 0 when another command ran,
    // and "convert a.tap" would otherwise be refused.
    if (play->parsed() && !play_args.list_devices && play_file->count() == 0) {
      throw CLI::RequiredError(play_file->get_name());
    }
    if (not_48k_option->count() > 0 && play_follow_flow->count() == 0) {
      throw CLI::RequiresError("--not-48k", "--follow-flow");
    }
    // Told here, not by the parser, which would name it in every other option's help.
    for (const CLI::Option* other :
         {record_output_option, record_platform_option, record_device_option, keep_audio_option,
          seconds_option, record_json_option}) {
      // Stops at the first conflict in list order: "--list-devices --json --seconds 5" names
      // --seconds, which comes before --json in the list.
      if (record_list_option->count() > 0 && other->count() > 0) {
        throw CLI::ExcludesError("--list-devices", other->get_name());
      }
    }
    if (not_48k_option->count() > 0 && machine_option->count() > 0) {
      throw CLI::ExcludesError("--not-48k", "--machine");
    }
  } catch (const CLI::Success& e) {
    // CLI::Success is itself a ParseError, so this handler has to come first; otherwise help and
    // version would end with kExitUsage.
    return tl::unexpected(Failure{"", app.exit(e)});
  } catch (const CLI::ParseError& e) {
    // app.exit is called for the message it prints. Its return value is dropped, so the various
    // parse errors share the one status kExitUsage.
    app.exit(e);
    return tl::unexpected(Failure{"", kExitUsage});
  }

  // Each branch completes its struct before moving it into the variant, since the moved-from
  // strings and vectors should not be read afterwards.
  Cli cli;
  if (convert->parsed()) {
    convert_args.config = convert_config.args();
    if (output_option->count() > 0) convert_args.output_file_name = output_file_name;
    if (jobs_option->count() > 0) convert_args.jobs = parse_number<std::uint32_t>(jobs);
    if (format_option->count() > 0) {
      convert_args.format = format == "flac" ? AudioFormat::Flac : AudioFormat::Wav;
    }
    // front() needs at least one name, which required() on FILE_NAME ensures. The copy in `file`
    // is what file_name_of and the single-argument config_for read.
    convert_args.file.file_name = convert_args.file_names.front();
    cli.command = std::move(convert_args);
  } else if (inspect->parsed()) {
    // Whether several names are allowed depends on --check, so this waits until both are known.
    // Unlike the parse errors above, nothing is printed here: the text travels in the Failure.
    if (!inspect_args.check && inspect_args.file_names.size() > 1) {
      return tl::unexpected(Failure{
          fmt::format("inspect lists one tape, and {} were given: add --check to check several",
                      inspect_args.file_names.size()),
          kExitUsage});
    }
    inspect_args.platform = platform_of(inspect_platform_option, inspect_platform);
    if (inspect_jobs_option->count() > 0)
      inspect_args.jobs = parse_number<std::uint32_t>(inspect_jobs);
    inspect_args.file.file_name = inspect_args.file_names.front();
    cli.command = std::move(inspect_args);
  } else if (play->parsed()) {
    play_args.config = play_config.args();
    // With neither option given `machine` is empty and the result is true, as it is for "48k".
    // Either "128k" or --not-48k makes it false; giving both options was refused above.
    play_args.machine_48k = !not_48k && machine != "128k";
    if (device_option->count() > 0) play_args.device = device;
    cli.command = std::move(play_args);
  } else if (decode->parsed()) {
    if (decode_output_option->count() > 0) decode_args.output_file_name = decode_output;
    decode_args.platform = platform_of(decode_platform_option, decode_platform);
    if (decode_channel_option->count() > 0) {
      // Channels are typed from 1 and stored from 0, so "1" becomes 0 and "2" becomes 1. The
      // dereference relies on the validator having accepted the same text as the same type, with
      // at least 1, so the result is not negative.
      decode_args.channel = *parse_number<std::uint8_t>(decode_channel) - 1;
    }
    cli.command = std::move(decode_args);
  } else if (record->parsed()) {
    if (record_output_option->count() > 0) record_args.output_file_name = record_output;
    record_args.platform = platform_of(record_platform_option, record_platform);
    if (record_device_option->count() > 0) record_args.device = record_device;
    if (keep_audio_option->count() > 0) record_args.keep_audio = keep_audio;
    if (seconds_option->count() > 0) record_args.seconds = parse_number<std::uint32_t>(seconds);
    cli.command = std::move(record_args);
  }
  return cli;
}

// For a convert batch this uses the name of the first tape only; the other tapes need the overload
// that takes a file name, because each extension may mean another platform.
Config config_for(const Command& command) {
  if (const auto* convert = std::get_if<ConvertArgs>(&command)) {
    return config_for(convert->config, file_name_of(command));
  }
  if (const auto* play = std::get_if<PlayArgs>(&command)) {
    return config_for(play->config, file_name_of(command));
  }
  // inspect: the defaults but for the platform, which it shows
  Config config;
  // Only inspect may reach this line: for decode or record std::get throws
  // std::bad_variant_access, so callers must not pass those commands.
  const auto& inspect = std::get<InspectArgs>(command);
  config.platform = inspect.platform.value_or(
      platform_from_file_name(inspect.file.file_name).value_or(Platform::ZXSpectrum));
  return config;
}

// The platform is settled in three steps: the one asked for, else the one the file name suggests,
// else ZXSpectrum. An explicit choice therefore wins over the extension.
Config config_for(const ConfigArgs& args, const std::string& file_name) {
  Config config;
  config.platform =
      args.platform.value_or(platform_from_file_name(file_name).value_or(Platform::ZXSpectrum));
  // The fallback is the value the fresh Config already holds, so the defaults live in Config and
  // not here. A given rate of 48000 replaces it; an empty optional writes the old value back.
  config.sample_rate = args.sample_rate.value_or(config.sample_rate);
  config.buffer_length_ms = args.buffer_length_ms.value_or(config.buffer_length_ms);
  config.playback_duration_percent =
      args.playback_duration_percent.value_or(config.playback_duration_percent);
  config.invert = args.invert;
  config.volume_percent = args.volume_percent.value_or(config.volume_percent);
  return config;
}

// Returns a reference into `command`, so the result is valid only while that object lives and
// keeps the same alternative. A temporary Command must not be passed if the reference is kept.
const std::string& file_name_of(const Command& command) {
  // Static so that there is a string to refer to after the call returns, for a command that has no
  // file.
  static const std::string kNone;
  return std::visit(
      [](const auto& args) -> const std::string& {
        // Decided at compile time for each alternative by whether it has a `file` member.
        // RecordArgs has none and takes the other branch; a new command with a `file` member works
        // without a change here.
        if constexpr (requires { args.file; }) {
          return args.file.file_name;
        } else {
          return kNone;
        }
      },
      command);
}

}  // namespace zarvel
