#include "commands/play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "commands/play_keys.h"
#include "commands/play_screen.h"
#include "play/audio_output.h"
#include "play/player.h"
#include "play/sdl_audio.h"
#include "signal/tape_flow.h"
#include "signal/tape_signal.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/select_block.h"
#include "terminal/inline_view.h"
#include "terminal/terminal.h"
#include "terminal/terminal_session.h"
#include "text/display_text.h"

namespace zarvel {
namespace {

constexpr auto kKeyWait = std::chrono::milliseconds(20);
constexpr auto kTurnSleep = std::chrono::milliseconds(10);

// Collects the detail lines a block adds, to print them under its history line.
class CollectedLines final : public LineSink {
 public:
  void add_line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// Whether any block heard gives a waveform that lasts some time.
bool has_sound(const std::vector<BlockPtr>& blocks, const PlayOrder& order,
               const ConfigRef& config) {
  return !hear_each(config, blocks, order.flow,
                    [](std::size_t, const std::vector<WaveformPtr>& waveforms) {
                      return std::none_of(waveforms.begin(), waveforms.end(), [](const auto& w) {
                        return w->duration().value_or(Duration::zero()) > Duration::zero();
                      });
                    });
}

TerminalResult<void> insert_lines(InlineView& view, const std::vector<Line>& lines) {
  return view.insert_before(lines.size(), [&](Buffer& buffer) {
    for (std::size_t y = 0; y < lines.size(); ++y) buffer.put_line(0, y, lines[y], buffer.width());
  });
}

// Prints the history line and detail lines of every block the position has passed.
TerminalResult<void> list_passed_blocks(InlineView& view, const TapePlayer& player,
                                        std::size_t& listed) {
  while (listed < player.current_block()) {
    const Block& block = player.block(listed);
    std::vector<Line> lines{history_line(player.block_number(listed), player.tape_block_count(),
                                         player.block_duration(listed), block.text())};
    CollectedLines details;
    block.add_details(details);
    for (const std::string& line : details.lines) lines.push_back(detail_line(line));
    if (TerminalResult<void> shown = insert_lines(view, lines); !shown) return shown;
    ++listed;
  }
  return {};
}

// The blocks as heard from block `start` on, and with a followed flow the stops: a
// stop-the-tape block and a tape's menu always, a stop-if-48K block on a 48K machine.
tl::expected<PlayOrder, std::string> heard_order(const TzxData& tape, const PlayOptions& options,
                                                 std::size_t start = 0) {
  auto flow = tape_flow(tape.blocks, options.follow_flow, start);
  if (!flow) return tl::unexpected(std::move(flow.error()));
  PlayOrder order{std::move(*flow), {}};
  if (!options.follow_flow) return order;
  for (const BlockPtr& block : tape.blocks) {
    const TapeStop stop = tape_stop(*block);
    order.stops.push_back(stop == TapeStop::Always || stop == TapeStop::Select ||
                          (stop == TapeStop::On48K && options.machine_48k));
  }
  return order;
}

// What stays for the whole command, and the player, which a tape's menu replaces by one that
// starts at the block chosen.
struct Playing {
  const std::string& file_name;
  const ConfigRef& config;
  const TzxData& tape;
  const PlayOptions& options;
  const AudioOutput& output;
  std::optional<TapePlayer> player;
  Line title;
  std::size_t listed = 0;  // blocks of this player listed above the view

  // Plays the tape from block `start` on, as the tape's flow goes from there.
  bool start_at(std::size_t start) {
    auto order = heard_order(tape, options, start);
    if (!order) return false;
    player.reset();  // its sink goes first: its sources are not heard any more
    player.emplace(output.sink(), config, tape.blocks, *order);
    title = title_line(file_name, player->total_duration());
    listed = 0;
    player->play();
    return true;
  }

  // The menu the tape is stopped at.
  const SelectBlock* menu() const {
    const std::optional<std::size_t> stop = player->stopped_by();
    return stop ? record_of<SelectBlock>(player->tape_block(*stop)) : nullptr;
  }
};

// Carries out what `key` does; false when it finishes the command. A seek asks for a
// frame, since the player may be paused after it.
bool handle_key(const KeyEvent& key, Playing& playing, bool& redraw) {
  TapePlayer& player = *playing.player;
  std::optional<std::size_t> target;
  switch (play_action(key)) {
    case PlayAction::Finish:
      return false;
    case PlayAction::TogglePause:
      player.toggle_pause();
      break;
    case PlayAction::PreviousBlock:
      target = previous_block(player.current_block(),
                              [&](std::size_t index) { return player.block_duration(index); });
      break;
    case PlayAction::NextBlock:
      target = next_block(player.current_block(), player.block_count());
      break;
    case PlayAction::Back:
      player.seek_to_position(minus_or_zero(player.position(), kSeekStep));
      redraw = true;
      break;
    case PlayAction::Forward:
      player.seek_to_position(saturating_add(player.position(), kSeekStep));
      redraw = true;
      break;
    case PlayAction::Choose:
      if (const SelectBlock* menu = playing.menu()) {
        const std::size_t choice = key.ch - U'1';
        const std::int64_t to = static_cast<std::int64_t>(*player.stopped_by()) +
                                (choice < menu->entries.size() ? menu->entries[choice].offset : 0);
        // An entry that points outside the tape, or whose flow cannot be followed, is not
        // taken.
        if (choice < std::min(menu->entries.size(), kMaxChoices) && to >= 0 &&
            to < static_cast<std::int64_t>(playing.tape.blocks.size()) &&
            playing.start_at(static_cast<std::size_t>(to))) {
          redraw = true;
        }
      }
      break;
    case PlayAction::GoOn:
      if (playing.menu()) player.toggle_pause();
      break;
    case PlayAction::None:
      break;
  }
  if (target) {
    player.seek_to_block(*target);
    redraw = true;
  }
  return true;
}

// "Error: <reason>" for a terminal error (its bare reason); nothing for one not worth a word
// (a closed pipe).
Failure terminal_failure(const Failure& error) {
  return Failure{error.message.empty() ? "" : "Error: " + error.message};
}

enum class Ending { Heard, Quit };

// Turns of the loop until the tape has been heard, the user quits or the audio output is
// lost (checked on every turn, paused or not).
Result<Ending> run_turns(Terminal& terminal, InlineView& view, Playing& playing, const Line& help) {
  bool redraw = true;
  std::optional<TerminalSize> drawn_size;
  const auto draw = [&]() -> Result<> {
    TerminalResult<void> drawn = draw_play_screen(view, playing.title, help, *playing.player);
    if (!drawn) return tl::unexpected(terminal_failure(drawn.error()));
    return {};
  };
  while (true) {
    TapePlayer& player = *playing.player;
    if (const std::optional<std::string> lost = playing.output.lost()) {
      return tl::unexpected(Failure{"Error: audio output lost: " + *lost});
    }
    // A paused or stopped tape is drawn again as soon as the terminal changes size.
    const TerminalResult<TerminalSize> size = terminal.size();
    if (!size) return tl::unexpected(terminal_failure(size.error()));
    if (drawn_size != *size) redraw = true;
    if (redraw) {
      // The picture and the data view follow the sound being heard now.
      if (!player.paused()) {
        (void)player.current_waveform_copy().seek_to(player.waveform_progress().first);
      }
      if (Result<> drawn = draw(); !drawn) return tl::unexpected(drawn.error());
      drawn_size = *size;
    }
    // A playing tape is drawn every turn; a paused one only after a seek.
    const bool was_paused = player.paused();
    const TerminalResult<std::optional<KeyEvent>> key = terminal.next_key(kKeyWait);
    if (!key) return tl::unexpected(terminal_failure(key.error()));
    redraw = !was_paused;
    if (*key && !handle_key(**key, playing, redraw)) return Ending::Quit;
    // A menu's choice may have put another player in its place.
    TapePlayer& heard = *playing.player;
    heard.refill();
    if (TerminalResult<void> listed_ok = list_passed_blocks(view, heard, playing.listed);
        !listed_ok) {
      return tl::unexpected(terminal_failure(listed_ok.error()));
    }
    if (heard.finished()) {
      // The last frame shows the end, with the clocks stopped there.
      if (Result<> drawn = draw(); !drawn) return tl::unexpected(drawn.error());
      return Ending::Heard;
    }
    std::this_thread::sleep_for(kTurnSleep);
  }
}

// Everything from raw mode on. The player is dropped on the way out, which silences the
// sound at once unless the normal end has let it play out.
Result<> run_view(Terminal& terminal, const std::string& file_name, const ConfigRef& config,
                  const TzxData& tape, const PlayOptions& options, const PlayOrder& order,
                  const AudioOutput& output, std::uint32_t frames) {
  const auto failed = [](const Failure& error) { return tl::unexpected(terminal_failure(error)); };
  // The view outlives the session, whose clean-up writes below it.
  std::optional<InlineView> view;
  TerminalSession session(terminal);
  try {
    if (TerminalResult<void> started = session.start(); !started) return failed(started.error());
    TerminalResult<InlineView> created = InlineView::create(terminal, kPlayViewRows);
    if (!created) return failed(created.error());
    view.emplace(std::move(*created));
    session.attach(*view);
    if (TerminalResult<void> shown = insert_lines(*view, banner_lines()); !shown) {
      return failed(shown.error());
    }
    const std::vector<Line> settings =
        settings_lines(file_name, tape.header, *config, frames,
                       TapePlayer::buffer_duration(*config), output.device_name());
    if (TerminalResult<void> shown = insert_lines(*view, settings); !shown) {
      return failed(shown.error());
    }

    Playing playing{file_name, config, tape, options, output, std::nullopt, {}};
    playing.player.emplace(output.sink(), config, tape.blocks, order);
    playing.title = title_line(file_name, playing.player->total_duration());
    const Line help = key_help_line();
    playing.player->play();
    const Result<Ending> ended = run_turns(terminal, *view, playing, help);
    if (!ended) return tl::unexpected(ended.error());
    playing.player->stop();
    // The end of the tape is still in the device; quitting cuts it off.
    if (*ended == Ending::Heard) output.play_out();
    if (TerminalResult<void> finished = session.finish(); !finished) {
      return failed(finished.error());
    }
    return {};
  } catch (...) {
    (void)session.finish();
    throw;
  }
}

}  // namespace

Result<> list_devices(AudioDirection direction) {
  const Result<std::vector<std::string>> devices = list_audio_devices(direction);
  if (!devices) return tl::unexpected(devices.error());
  for (const std::string& name : *devices) std::puts(tape_text(name).c_str());
  return {};
}

Result<> play(const std::string& file_name, const ConfigRef& config, TzxData tape,
              const PlayOptions& options) {
  // Refused settings come first: at a rate of 0 every tape would seem to have no sound.
  if (const std::optional<std::string> refused = unplayable_settings(*config)) {
    return tl::unexpected(Failure{*refused});
  }
  if (tape.blocks.empty()) {
    std::puts("Nothing to play: the tape has no blocks");
    return {};
  }
  const auto order = heard_order(tape, options);
  if (!order) return tl::unexpected(Failure{"Error: " + order.error()});
  if (!has_sound(tape.blocks, *order, config)) {
    std::puts("Nothing to play: the tape has no sound");
    return {};
  }
  const Result<std::unique_ptr<AudioOutput>> output = open_audio_output(*config, options.device);
  if (!output) return tl::unexpected(output.error());
  const std::uint32_t frames = buffer_frames(*config).value_or((*output)->frames());
  Terminal terminal;
  const TerminalSignalGuard signals;
  return run_view(terminal, file_name, config, tape, options, *order, **output, frames);
}

}  // namespace zarvel
