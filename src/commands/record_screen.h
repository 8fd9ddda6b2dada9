// What the record command shows while it records: a seven-row view (an empty row, then a
// box) with the input's level, the finder's state, the blocks found so far and the time.
#ifndef ZARVEL_COMMANDS_RECORD_SCREEN_H_
#define ZARVEL_COMMANDS_RECORD_SCREEN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/decoded_tape.h"
#include "decode/block_finder.h"
#include "terminal/buffer.h"
#include "terminal/style.h"
#include "waveform/duration.h"

namespace zarvel {

inline constexpr std::size_t kRecordViewRows = 7;
// The meter's range: quieter than this shows an empty meter.
inline constexpr double kMeterFloorDbfs = -60;

// What one frame shows.
struct RecordFrame {
  Duration elapsed{0};              // of recording
  std::optional<double> level;      // the input's level now in dBFS; nullopt for silence
  std::string state = "searching";  // the finder's, as BlockFinder::state_name() gives it
  Duration in_state{0};             // since the finder took up that state
  std::size_t found = 0;            // blocks found, raw stretches included
  FoundCounts counts;               // of them, by verdict
  std::string last;                 // the latest found block, as `found_summary` gives it
};

// `cells` columns, filled from the left in proportion to `dbfs` from kMeterFloorDbfs to 0:
// "█" (U+2588) filled, "·" (U+00B7) empty.
std::string level_meter(std::optional<double> dbfs, std::size_t cells);
// "002 standard   6914 bytes, checksum ok", "003 raw        1200 pulses"; `number` from 1.
std::string found_summary(std::size_t number, const FoundBlock& block);
// " Recording <device> to <tape> ", for the top border.
Line record_title(std::string_view device, std::string_view tape);
// The key, for the bottom border.
Line record_help_line();
// The four rows inside the box for a view `width` columns wide inside: the full rows when they
// fit, else a compact form that keeps the level, the time, the state and the counts whole down
// to 38 columns (cut from the right below that).
std::vector<Line> record_rows(const RecordFrame& frame, std::size_t width);
// Draws the frame into the whole of `buffer` (the view: an empty row, then the box).
void render_record_frame(Buffer& buffer, const Line& title, const RecordFrame& frame);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_RECORD_SCREEN_H_
