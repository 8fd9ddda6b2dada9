/*
 * Turns a RecordFrame into the styled rows of the live recording view, keeping no state between
 * frames. Capture::frame() in record.cc fills the frame and calls found_summary for its last-block
 * text, and each turn of the view's loop hands the frame to render_record_frame. That function
 * draws the box first, because record_rows needs the inner width to choose between its full and
 * compact layouts.
 */
#include "commands/record_screen.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "commands/decoded_tape.h"
#include "commands/play_screen.h"
#include "terminal/widgets.h"

namespace zarvel {
namespace {

// With fewer cells than this for the meter, record_rows gives up the full layout.
constexpr std::size_t kMinMeter = 10;
constexpr std::size_t kMaxMeter = 40;

Style yellow() { return fg(Colour::Yellow); }

// Both forms are 11 columns wide for levels of normal size, so the text after them does not jump
// when the input falls silent. The widths summed in record_rows count on that 11.
std::string level_text(std::optional<double> level) {
  return level ? fmt::format("{:6.1f} dBFS", *level) : std::string("  silent   ");
}

// What the finder is at, for block `next` (from 1).
std::string state_text(const RecordFrame& frame, std::size_t next) {
  if (frame.state == "pilot") return fmt::format("Block {:03}: pilot tone", next);
  if (frame.state == "data") return fmt::format("Block {:03}: data", next);
  // Any state name other than the two above also reads as searching.
  return fmt::format("Block {:03}: searching", next);
}

Line counts_line(const RecordFrame& frame, bool compact) {
  const FoundCounts& counts = frame.counts;
  // One non-zero count among the three highlights the whole span that holds them; with all at zero
  // it stays plain.
  const Style bad = counts.likely + counts.failed + counts.raw > 0 ? bold(yellow()) : Style{};
  // "Likely" only when there are such blocks: a checksum that held only with doubtful bits
  // changed is not an ok to count with the others.
  const std::string likely =
      counts.likely > 0 ? fmt::format("{} likely, ", counts.likely) : std::string();
  if (compact) {
    return Line{Span{fmt::format("Found {}: {} ok, ", frame.found, counts.ok), {}},
                Span{fmt::format("{}{} failed, {} raw", likely, counts.failed, counts.raw), bad}};
  }
  return Line{
      Span{"Found:    ", {}},
      Span{fmt::format("{} block{}", frame.found, frame.found == 1 ? "" : "s"), bold()},
      Span{fmt::format(": {} ok, ", counts.ok), {}},
      Span{fmt::format("{}{} failed, {} kept raw", likely, counts.failed, counts.raw), bad}};
}

}  // namespace

std::string level_meter(std::optional<double> dbfs, std::size_t cells) {
  // At -15 dBFS the fraction is 1 - 15/60 = 0.75, so 40 cells show 30 filled. The clamp keeps
  // levels under the floor at empty and levels above 0 dBFS at full.
  const double fraction = dbfs ? std::clamp(1.0 - *dbfs / kMeterFloorDbfs, 0.0, 1.0) : 0.0;
  const auto filled = static_cast<std::size_t>(std::lround(fraction * static_cast<double>(cells)));
  std::string meter;
  // Each cell is one column but several bytes in UTF-8, so the string's size() is not its width.
  for (std::size_t i = 0; i < cells; ++i) meter += i < filled ? "\u2588" : "\u00b7";
  return meter;
}

std::string found_summary(std::size_t number, const FoundBlock& block) {
  if (const auto* pulses = std::get_if<PulsesImage>(&block.image)) {
    return fmt::format("{:03} {:8} {:6} pulses", number, found_kind_name(block),
                       pulses->pulses.size());
  }
  // std::get throws if the image holds neither pulses nor a data block, so a new kind of image
  // needs its own branch here.
  const auto& data = std::get<DataBlockImage>(block.image);
  return fmt::format("{:03} {:8} {:6} bytes, checksum {}", number, found_kind_name(block),
                     data.data.size(), checksum_name(block.checksum));
}

Line record_title(std::string_view device, std::string_view tape) {
  return Line{
      Span{" Recording ", bold(fg(Colour::Green))},
      Span{std::string(device), bold()},
      Span{" to ", {}},
      Span{std::string(tape), bold()},
      Span{" ", {}},
  };
}

Line record_help_line() {
  return Line{Span{" Stop and write the tape ", {}}, Span{"<Q> ", bold(fg(Colour::Blue))}};
}

std::vector<Line> record_rows(const RecordFrame& frame, std::size_t width) {
  const std::size_t next = frame.found + 1;
  const std::string elapsed = format_short_time(frame.elapsed);
  // The time in a state is left out while searching.
  const std::string in_state =
      frame.state == "searching" ? std::string() : ", " + format_short_time(frame.in_state);
  // The full form when all of its rows fit: "Level:    " meter " -12.3 dBFS" "   Recorded "
  // time.
  const std::size_t fixed = 10 + 1 + 11 + 12 + elapsed.size();
  if (width >= fixed + kMinMeter) {
    const std::size_t cells = std::min(kMaxMeter, width - fixed);
    std::vector<Line> rows = {
        Line{Span{"Level:    ", {}}, Span{level_meter(frame.level, cells), fg(Colour::Green)},
             Span{" " + level_text(frame.level), yellow()}, Span{"   Recorded ", {}},
             Span{elapsed, yellow()}},
        Line{Span{"Decoding: ", {}}, Span{state_text(frame, next), bold()},
             Span{in_state, yellow()}},
        counts_line(frame, false),
        Line{Span{"Last:     ", {}}, Span{frame.last.empty() ? "none yet" : frame.last, {}}},
    };
    // Only the first row is sized to the width; a long count or last-block row can still overflow,
    // and then the compact form is used.
    if (std::all_of(rows.begin(), rows.end(),
                    [&](const Line& row) { return line_width(row) <= width; })) {
      return rows;
    }
  }
  // Time first, then the meter in what is left of 38 columns or more.
  const std::size_t short_fixed = elapsed.size() + 1 + 1 + 11;
  // The comparison keeps the unsigned subtraction from wrapping on a very narrow view, which gets
  // no meter at all.
  const std::size_t cells = width > short_fixed ? std::min(kMaxMeter, width - short_fixed) : 0;
  return {
      Line{Span{elapsed + " ", yellow()}, Span{level_meter(frame.level, cells), fg(Colour::Green)},
           Span{" " + level_text(frame.level), yellow()}},
      Line{Span{state_text(frame, next), bold()}, Span{in_state, yellow()}},
      counts_line(frame, true),
      plain_line(frame.last.empty() ? "No block yet" : frame.last),
  };
}

void render_record_frame(Buffer& buffer, const Line& title, const RecordFrame& frame) {
  // The empty top row keeps the view apart from the text printed above it.
  const Rect box = split_vertical(area(buffer), 1).second;
  const Rect inside = draw_box(buffer, box, title, record_help_line());
  const std::vector<Line> rows = record_rows(frame, inside.width);
  // A box with fewer inner rows than four loses the last ones.
  for (std::size_t i = 0; i < rows.size() && i < inside.height; ++i) {
    buffer.put_line(inside.x, inside.y + i, rows[i], inside.right());
  }
}

}  // namespace zarvel
