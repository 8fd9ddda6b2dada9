/*
 * Turns the state of a player into styled rows of text and draws them in the live view. play_frame
 * copies what is needed from the player into a PlayFrame, frame_rows lays that out for the width
 * at hand, and render_play_frame puts the rows in a titled box; draw_play_screen runs the whole
 * chain for one drawing. The player is only read here, so a caller that wants the picture to
 * follow the sound must move the player's waveform copy first. The banner, settings, history and
 * detail lines are built separately, for printing above the view.
 */
#include "commands/play_screen.h"

#include <algorithm>

#include <fmt/format.h>

#include "commands/figlet.h"
#include "commands/figlet_standard_font.h"
#include "play/player.h"
#include "tape/blocks/record_block.h"
#include "tape/blocks/select_block.h"
#include "terminal/widgets.h"
#include "text/display_text.h"

namespace zarvel {
namespace {

constexpr std::string_view kProgramName = "zarvel";
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

Style yellow() { return fg(Colour::Yellow); }

// The digits of `fraction` (below 10^digits) after the point, without trailing zeros;
// empty when it is zero.
std::string decimals(std::int64_t fraction, int digits) {
  if (fraction == 0) return {};
  // The zero padding keeps each digit in its place: 50'000 with 6 digits gives ".050000", then
  // ".05". The trimming loop ends before the point because a fraction that is not zero has some
  // other digit.
  std::string text = fmt::format(".{:0{}}", fraction, digits);
  while (text.back() == '0') text.pop_back();
  return text;
}

// "  <elapsed>  / <remaining>   ", each time padded to 10 columns.
std::string times(Duration elapsed, Duration remaining) {
  return fmt::format("{:<10}  / {:<10}   ", format_play_time(elapsed), format_play_time(remaining));
}

// The state's mark at the end of the full status row and at the start of the compact one.
std::string state_mark(const PlayFrame& frame) {
  // The order of the tests settles which mark wins: the end over a stop, and a stop over a plain
  // pause.
  if (frame.ended) return "** END **";
  // The index counts from zero and the mark from one, so a stop at index 6 reads "STOP BLOCK 007".
  if (frame.stopped_by) return fmt::format("** STOP BLOCK {:03} **", *frame.stopped_by + 1);
  if (frame.paused) return "** PAUSED **";
  return {};
}

// The status row of the compact form: one time pair per label, elapsed and length.
Line short_times(const PlayFrame& frame, const std::vector<std::string_view>& labels,
                 std::string_view joiner) {
  // Labels are matched to these pairs by position, so they must come as block, tape, waveform and
  // number three at most. The waveform is last so that a shorter list of labels leaves it out.
  const std::pair<Duration, Duration> pairs[] = {
      frame.block_progress, {frame.position, frame.total}, frame.waveform_progress};
  Line line;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto [elapsed, length] = pairs[i];
    // The gap before a label follows the joiner: two spaces with " of ", one with the bare slash,
    // where every column counts.
    line.push_back(Span{fmt::format("{}{}",
                                    i == 0              ? ""
                                    : joiner.size() > 1 ? "  "
                                                        : " ",
                                    labels[i]),
                        {}});
    line.push_back(
        Span{fmt::format("{}{}{}", format_short_time(elapsed), joiner, format_short_time(length)),
             yellow()});
  }
  return line;
}

// Gives four rows in the same order as the wide layout, because frame_rows later writes to the
// second and third by index whichever layout was chosen.
std::vector<Line> compact_rows(const PlayFrame& frame, std::size_t width) {
  const std::string mark = state_mark(frame);
  Line block{Span{mark.empty() ? "Playing" : mark, bold()}, Span{" Block ", {}}};
  // Built just for its number, slash and count, spans 1 to 3; the empty prefix, zero duration and
  // empty text are dropped.
  const Line number = block_line("", frame.block_index, frame.block_count, Duration{}, "");
  block.push_back(number[1]);
  block.push_back(number[2]);
  block.push_back(number[3]);
  block.push_back(Span{": " + frame.block_text, {}});
  // The widest that fits: whole words, then letters, and a bare slash as the last resort.
  const std::vector<Line> statuses = {
      short_times(frame, {"Block ", "Tape ", "Waveform "}, " of "),
      short_times(frame, {"Block ", "Tape "}, " of "),
      short_times(frame, {"B ", "T ", "W "}, " of "),
      short_times(frame, {"B ", "T "}, " of "),
      short_times(frame, {"B ", "T "}, "/"),
  };
  const auto fits = [&](const Line& line) { return line_width(line) <= width; };
  const auto status = std::find_if(statuses.begin(), statuses.end(), fits);
  // The empty third row is left for the picture or the menu's hints. When no status fits, the
  // narrowest is used even though it is too wide.
  return {block, plain_line("Waveform " + frame.waveform_text), Line{},
          status == statuses.end() ? statuses.back() : *status};
}

}  // namespace

// Works in whole tenths, cut off rather than rounded: 75.25 s is 752 tenths, so 1 minute, 15
// seconds and 2 tenths, "1:15.2". A negative duration shows as zero.
std::string format_short_time(Duration duration) {
  const std::int64_t tenths = std::max<std::int64_t>(duration.count(), 0) / 100'000'000;
  return fmt::format("{}:{:02}.{}", tenths / 600, tenths / 10 % 60, tenths % 10);
}

// Cuts off anything below a millisecond and takes a negative duration as zero. There are no hours,
// so minutes go on past 59: 65.25 s gives " 1m 05s 250ms" and an hour "60m 00s 000ms".
std::string format_play_time(Duration duration) {
  const std::int64_t nanos = std::max<std::int64_t>(duration.count(), 0);
  const std::int64_t seconds = nanos / kNanosPerSecond;
  return fmt::format("{:>2}m {:02}s {:03}ms", seconds / 60, seconds % 60,
                     nanos % kNanosPerSecond / 1'000'000);
}

// Picks the largest unit of which there is at least one and keeps the rest exactly: 23'220'000 ns
// gives "23.22ms". The digit count passed to `decimals` must match the unit's size (9, 6 or 3), or
// the fraction would shift by powers of ten.
std::string buffer_time_text(Duration duration) {
  const std::int64_t nanos = std::max<std::int64_t>(duration.count(), 0);
  if (nanos >= kNanosPerSecond) {
    return fmt::format("{}{}s", nanos / kNanosPerSecond, decimals(nanos % kNanosPerSecond, 9));
  }
  if (nanos >= 1'000'000)
    return fmt::format("{}{}ms", nanos / 1'000'000, decimals(nanos % 1'000'000, 6));
  if (nanos >= 1'000) return fmt::format("{}{}µs", nanos / 1'000, decimals(nanos % 1'000, 3));
  return fmt::format("{}ns", nanos);
}

// The font is parsed on the first call and kept for later ones.
std::vector<Line> banner_lines() {
  std::vector<Line> lines;
  // The font is part of the program; were it unreadable, the name is shown plainly.
  static const tl::expected<FigletFont, std::string> font =
      FigletFont::parse(figlet_standard_font());
  if (font) {
    for (std::string& row : font->render(kProgramName)) lines.push_back(plain_line(std::move(row)));
  } else {
    lines.push_back(plain_line(std::string(kProgramName)));
  }
  // Fixes the banner at kPlayViewRows lines whatever the font's height: missing rows are added
  // empty and extra ones cut.
  lines.resize(kPlayViewRows);
  return lines;
}

// Labels are padded to 13 columns so that the values line up; the first one does so when the
// format's name has three letters. The empty line at the end separates the settings from what is
// printed next.
std::vector<Line> settings_lines(std::string_view file_name, const Header& header,
                                 const Config& config, std::uint32_t buffer_frames,
                                 Duration buffer_time, std::string_view device) {
  const auto setting = [](std::string_view label, std::string value) {
    return Line{Span{std::string(label), {}}, Span{std::move(value), bold()}};
  };
  return {
      setting(fmt::format("{} file:    ", format_name(header.format)), std::string(file_name)),
      setting("Header:      ", header_text(header)),
      setting("Platform:    ", std::string(platform_name(config.platform))),
      setting("Sample rate: ", fmt::format("{}", config.sample_rate)),
      setting("Buffer size: ", fmt::format("{}", buffer_frames)),
      setting("Buffer time: ", buffer_time_text(buffer_time)),
      setting("Device:      ", device.empty() ? "the default output" : std::string(device)),
      Line{},
  };
}

Line title_line(std::string_view file_name, Duration total) {
  return Line{
      Span{" Playback of ", bold(fg(Colour::Green))},
      Span{std::string(file_name), bold()},
      Span{fmt::format(" {} ", format_play_time(total)), yellow()},
  };
}

Line key_help_line() {
  const Style key = bold(fg(Colour::Blue));
  return Line{
      Span{" Pause / Play ", {}},
      Span{"<SPACE>", key},
      Span{" Quit ", {}},
      Span{"<Q>", key},
      Span{" Rewind to previous block ", {}},
      Span{"<←>", key},
      Span{" Skip to next block ", {}},
      Span{"<→>", key},
      Span{" Back 10 s ", {}},
      Span{"<B>", key},
      Span{" Forward 10 s ", {}},
      Span{"<F> ", key},
  };
}

// Tries the medium wording first. The last form is returned without measuring, so it may still be
// wider than `width`.
Line short_key_help_line(std::size_t width) {
  const Style key = bold(fg(Colour::Blue));
  const Line medium{
      Span{" Pause ", {}}, Span{"<SPACE>", key}, Span{" Quit ", {}}, Span{"<Q>", key},
      Span{" Block ", {}}, Span{"<←>", key},     Span{" ", {}},      Span{"<→>", key},
      Span{" 10 s ", {}},  Span{"<B>", key},     Span{" ", {}},      Span{"<F> ", key},
  };
  if (line_width(medium) <= width) return medium;
  return Line{
      Span{" Pause ", {}}, Span{"<SPACE>", key}, Span{" Quit ", {}},
      Span{"<Q>", key},    Span{" ", {}},        Span{"<←><→><B><F> ", key},
  };
}

// `index` counts from zero and is shown from one: index 4 of 12 reads "005/012". compact_rows
// picks spans 1 to 3 by position, so a change to the order of the spans here must be carried over
// there.
Line block_line(std::string_view prefix, std::size_t index, std::size_t count, Duration duration,
                std::string_view text) {
  return Line{
      Span{std::string(prefix), {}},
      Span{fmt::format("{:03}", index + 1), bold()},
      Span{"/", {}},
      Span{fmt::format("{:03}", count), bold()},
      Span{fmt::format("{:<10}", format_play_time(duration)), yellow()},
      Span{fmt::format(": {}", text), {}},
  };
}

Line history_line(std::size_t index, std::size_t count, Duration duration, std::string_view text) {
  return block_line("Block ", index, count, duration, text);
}

// The 28 columns put the detail under the block's text in a history line: 6 for "Block ", 7 for
// "005/012", 13 for the duration and 2 for ": ".
Line detail_line(std::string_view text) { return plain_line(fmt::format("{:28}{}", "", text)); }

std::string pulse_picture(const Waveform& waveform, std::size_t max_width) {
  static constexpr std::string_view kHighCell = "\u2588";
  static constexpr std::string_view kLowCell = " ";
  // One cell more than the width, for the second cell of a pulse started in the last one.
  std::vector<PictureCell> cells(max_width + 1);
  const std::size_t count = waveform.picture_cells(cells);
  std::string picture;
  // Counted apart from the string's size, since a high cell is one column wide but three bytes
  // long in UTF-8.
  std::size_t width = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A cell marked `if_room` ends the picture once the width is used up; one without the mark is
    // still added.
    if (cells[i].if_room && width >= max_width) break;
    picture += cells[i].level ? kHighCell : kLowCell;
    ++width;
  }
  return picture;
}

// Shows the 16-byte row that holds the current byte, in hex and then as characters, with that byte
// highlighted in both.
Line data_row(const DataView& view) {
  const std::span<const std::uint8_t> bytes = view.payload.bytes();
  const std::uint64_t current = view.byte_index;
  // Rounds down to a multiple of 16, so byte 37 is shown in the row that starts at 32.
  const std::uint64_t start = current & ~std::uint64_t{0xF};
  // A payload of 40 bytes ends that row at 40. With an index beyond the payload, such as 50,
  // `start` is 48 and the outer max makes the range empty instead of letting it end before it
  // begins.
  const std::uint64_t end = std::max(start, std::min<std::uint64_t>(start + 16, bytes.size()));
  const auto style_of = [&](std::uint64_t i) { return i == current ? yellow() : Style{}; };
  Line line{Span{fmt::format("  {:04x}: ", start), {}}};
  for (std::uint64_t i = start; i < end; ++i) {
    if (i == start + 8) line.push_back(Span{" ", {}});
    line.push_back(Span{fmt::format("{:02x} ", bytes[i]), style_of(i)});
  }
  line.push_back(Span{"  |", {}});
  for (std::uint64_t i = start; i < end; ++i) {
    const std::uint8_t b = bytes[i];
    // Bytes outside printable ASCII become dots, so control codes in the data do not act on the
    // terminal.
    line.push_back(
        Span{std::string(1, b >= 32 && b <= 126 ? static_cast<char>(b) : '.'), style_of(i)});
  }
  line.push_back(Span{"|", {}});
  return line;
}

// Each pair is the time elapsed and the time left, unlike the compact row, which gives elapsed and
// full length.
Line status_line(const PlayFrame& frame) {
  const auto [waveform_offset, waveform_duration] = frame.waveform_progress;
  const auto [block_offset, block_duration] = frame.block_progress;
  return Line{
      Span{"W: ", {}},
      Span{times(waveform_offset, minus_or_zero(waveform_duration, waveform_offset)), yellow()},
      Span{"B: ", {}},
      Span{times(block_offset, minus_or_zero(block_duration, block_offset)), yellow()},
      Span{"T: ", {}},
      Span{times(frame.position, minus_or_zero(frame.total, frame.position)), yellow()},
      Span{state_mark(frame), bold()},
  };
}

std::vector<Line> frame_rows(const PlayFrame& frame, std::size_t width) {
  Line status = status_line(frame);
  std::vector<Line> rows;
  // The state mark is part of the measured width, so pausing or stopping can by itself switch a
  // narrow view to the compact rows.
  if (line_width(status) <= width) {
    rows.reserve(4);
    rows.push_back(block_line("Playing block ", frame.block_index, frame.block_count,
                              frame.block_duration, frame.block_text));
    rows.push_back(plain_line("Waveform " + frame.waveform_text));
    rows.emplace_back();
    rows.push_back(std::move(status));
  } else {
    rows = compact_rows(frame, width);
  }
  if (!frame.choices.empty()) {
    // A tape's menu takes the waveform's and the picture's rows while it waits.
    Line choices{Span{"Choose:", bold()}};
    for (std::size_t i = 0; i < frame.choices.size(); ++i) {
      choices.push_back(Span{fmt::format(" <{}>", i + 1), bold(fg(Colour::Blue))});
      choices.push_back(Span{" " + frame.choices[i], {}});
    }
    rows[1] = std::move(choices);
    rows[2] = Line{Span{fmt::format("<1>-<{}>", frame.choices.size()), bold(fg(Colour::Blue))},
                   Span{" plays from that entry, ", {}}, Span{"<ENTER>", bold(fg(Colour::Blue))},
                   Span{" the next block", {}}};
    return rows;
  }
  // Still empty in both layouts at this point, so the picture begins at the left edge and the data
  // dump follows it on the same row.
  Line& picture = rows[2];
  picture.push_back(Span{frame.picture, Style{Colour::BrightYellow, Colour::BrightBlue, false}});
  if (frame.data) {
    const Line dump = data_row(*frame.data);
    picture.insert(picture.end(), dump.begin(), dump.end());
  }
  return rows;
}

PlayFrame play_frame(const TapePlayer& player) {
  PlayFrame frame;
  const std::size_t block = player.current_block();
  // The current block may be one past the last, hence the checks before each lookup. A flow can
  // repeat or reorder blocks, so the number shown is the block's place on the tape, to go with the
  // tape's own count.
  frame.block_index = block < player.block_count() ? player.block_number(block) : block;
  frame.block_count = player.tape_block_count();
  if (block < player.block_count()) frame.block_text = player.block(block).text();
  if (block < player.block_count()) frame.block_duration = player.block_duration(block);
  if (player.current_waveform() < player.waveform_count()) {
    // run_turns moves this copy to the sound being heard before it draws, unless the player is
    // paused, and the text, picture and data all come from it.
    const Waveform& waveform = player.current_waveform_copy();
    frame.waveform_text = waveform.text();
    frame.picture = pulse_picture(waveform, kPictureWidth);
    frame.data = waveform.data_view();
  }
  frame.waveform_progress = player.waveform_progress();
  frame.block_progress = player.block_progress();
  frame.position = player.position();
  frame.total = player.total_duration();
  frame.paused = player.paused();
  frame.stopped_by = player.stopped_by();
  if (frame.stopped_by) {
    // `stopped_by` is an index into the tape's blocks, not into the order heard. A stop at another
    // kind of block gives null here and leaves the choices empty, which keeps the picture on
    // screen.
    if (const auto* menu = record_of<SelectBlock>(player.tape_block(*frame.stopped_by))) {
      // One digit key each: the first nine.
      for (const SelectBlockEntry& entry : menu->entries) {
        // The same limit as in handle_key, so each entry shown has a digit that chooses it.
        if (frame.choices.size() == kMaxChoices) break;
        frame.choices.push_back(tape_text(entry.text));
      }
    }
  }
  // The clock runs on while the last buffer plays out; the view stops at the end.
  if (frame.total > Duration::zero() && (player.finished() || frame.position >= frame.total)) {
    // All three pairs are set to their full length, so a clock at 60.2 s of a 60 s tape shows 60 s
    // with nothing left. Without the test for a total above zero, an empty total would count as
    // ended from the start.
    frame.ended = true;
    frame.position = frame.total;
    frame.block_progress = {frame.block_duration, frame.block_duration};
    const Duration waveform = frame.waveform_progress.second;
    frame.waveform_progress = {waveform, waveform};
  }
  return frame;
}

void render_play_frame(Buffer& buffer, const Line& title, const Line& help,
                       const PlayFrame& frame) {
  // The empty top row keeps the view apart from the text printed above it.
  const Rect box = split_vertical(area(buffer), 1).second;
  // The two border columns are not available to the help line; the test keeps the unsigned
  // subtraction from wrapping in a very narrow terminal.
  const std::size_t between = box.width >= 2 ? box.width - 2 : 0;
  const Rect inside = draw_box(buffer, box, title,
                               line_width(help) <= between ? help : short_key_help_line(between));
  const std::vector<Line> rows = frame_rows(frame, inside.width);
  // In a box that is too low the bottom rows are left out, the status row first.
  for (std::size_t i = 0; i < rows.size() && i < inside.height; ++i) {
    buffer.put_line(inside.x, inside.y + i, rows[i], inside.right());
  }
}

TerminalResult<void> draw_play_screen(InlineView& view, const Line& title, const Line& help,
                                      const TapePlayer& player) {
  // Taken once before drawing, so that every row shows the same moment even while the sound moves
  // on.
  const PlayFrame frame = play_frame(player);
  return view.draw([&](Buffer& buffer) { render_play_frame(buffer, title, help, frame); });
}

}  // namespace zarvel
