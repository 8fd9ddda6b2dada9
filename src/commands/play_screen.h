// Everything the play command shows: the texts it prints above its view (banner,
// settings, one history line per block passed, detail lines), the title and key help
// lines, and the seven-row frame drawn from the tape player's state.
#ifndef ZARVEL_COMMANDS_PLAY_SCREEN_H_
#define ZARVEL_COMMANDS_PLAY_SCREEN_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tape/header.h"
#include "terminal/buffer.h"
#include "terminal/inline_view.h"
#include "terminal/style.h"
#include "waveform/config.h"
#include "waveform/duration.h"
#include "waveform/waveform.h"

namespace zarvel {

class TapePlayer;

inline constexpr std::size_t kPlayViewRows = 7;
inline constexpr std::size_t kPictureWidth = 64;
// The entries of a tape's menu that the digit keys 1 to 9 choose.
inline constexpr std::size_t kMaxChoices = 9;

// Minutes (at least 2 wide), seconds and milliseconds: " 0m 05s 120ms", "61m 01s 500ms".
std::string format_play_time(Duration duration);
// Minutes, seconds and tenths, for narrow views: "0:02.6", "61:01.5".
std::string format_short_time(Duration duration);
// The largest whole unit with the exact rest as decimals: "200ms", "22.6757ms", "1.5s".
std::string buffer_time_text(Duration duration);

// The program's name in big letters: 6 rows, then an empty row.
std::vector<Line> banner_lines();
// Seven label and value lines, then an empty row. `device` is the output device's name,
// empty for the default one.
std::vector<Line> settings_lines(std::string_view file_name, const Header& header,
                                 const Config& config, std::uint32_t buffer_frames,
                                 Duration buffer_time, std::string_view device = {});
// " Playback of <file> <total time> ", for the top border.
Line title_line(std::string_view file_name, Duration total);
// The keys, for the bottom border (114 columns).
Line key_help_line();
// The same keys in fewer words, for a box `width` columns wide inside: the widest form that
// fits, the narrowest one when none does.
Line short_key_help_line(std::size_t width);
// "<prefix>NNN/NNN<time padded to 10>: <block text>"; block `index` counts from 0.
Line block_line(std::string_view prefix, std::size_t index, std::size_t count, Duration duration,
                std::string_view text);
// The line printed above the view once the position has passed block `index`.
Line history_line(std::size_t index, std::size_t count, Duration duration, std::string_view text);
// A block's detail line, indented under its history line.
Line detail_line(std::string_view text);
// The pulses ahead of the waveform's position: "█" (U+2588) high, " " low, `max_width` cells
// (one more when a pilot pulse's pair starts in the last one).
std::string pulse_picture(const Waveform& waveform, std::size_t max_width);
// The hex dump of the 16-byte row that holds the byte being played.
Line data_row(const DataView& view);

// What one frame shows, read from the player.
struct PlayFrame {
  std::size_t block_index = 0;
  std::size_t block_count = 0;
  Duration block_duration{0};
  std::string block_text;
  std::string waveform_text;
  std::string picture;
  std::optional<DataView> data;
  std::pair<Duration, Duration> waveform_progress;  // (offset, duration)
  std::pair<Duration, Duration> block_progress;     // (offset, duration)
  Duration position{0};
  Duration total{0};
  bool paused = false;
  std::optional<std::size_t> stopped_by;  // the tape's block whose stop paused it
  bool ended = false;                     // the whole tape has been heard
  std::vector<std::string> choices;       // the entries of the select block stopped at
};

// Reads the frame's contents; the player must have at least one block. Once the tape has
// been heard the clocks stand at its end.
PlayFrame play_frame(const TapePlayer& player);
// The status row: waveform, block and tape times, and the state's mark.
Line status_line(const PlayFrame& frame);
// The rows inside the box for a view `width` columns wide inside: the full rows when the
// status row fits, else a compact form that puts the state first and keeps the block number
// and the times down to 38 columns.
std::vector<Line> frame_rows(const PlayFrame& frame, std::size_t width);
// Draws the frame into the whole of `buffer` (the view: an empty row, then the box).
void render_play_frame(Buffer& buffer, const Line& title, const Line& help, const PlayFrame& frame);
// Draws one frame of `player` in `view`.
TerminalResult<void> draw_play_screen(InlineView& view, const Line& title, const Line& help,
                                      const TapePlayer& player);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_PLAY_SCREEN_H_
