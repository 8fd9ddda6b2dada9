// What one frame of the play view costs: the bytes sent to the terminal (the counter
// bytes_per_frame) and the time to build and diff it, drawn into a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "commands/play_screen.h"
#include "terminal/inline_view.h"
#include "terminal/terminal.h"

namespace zarvel {
namespace {

using std::chrono::milliseconds;

constexpr unsigned short kRows = 40;
// A playing view is redrawn about every 30 ms.
constexpr milliseconds kTurn(30);

// Everything the view wrote so far; the reading side of the pseudo-terminal.
std::size_t drain(int controller) {
  std::size_t total = 0;
  char bytes[8192];
  pollfd pfd{controller, POLLIN, 0};
  while (poll(&pfd, 1, 0) > 0) {
    const ssize_t n = read(controller, bytes, sizeof bytes);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

// 64 cells of pulses of two lengths, `shift` cells along.
std::string picture(std::size_t shift) {
  std::string cells;
  for (std::size_t i = 0; i < 64; ++i) cells += ((i + shift) / 3 + (i + shift) / 7) % 2 ? "█" : " ";
  return cells;
}

PlayFrame loading_frame() {
  std::vector<std::uint8_t> bytes(6912);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  PlayFrame frame;
  frame.block_index = 3;
  frame.block_count = 12;
  frame.block_duration = milliseconds(68'120);
  frame.block_text = "StandardSpeedDataBlock: 6914 bytes, pause 1000ms";
  frame.waveform_text = "DataWaveform: 6912 bytes";
  frame.picture = picture(0);
  frame.data = DataView{DataPayload(std::move(bytes), 8), 0x123, 2};
  frame.waveform_progress = {milliseconds(20'000), milliseconds(62'000)};
  frame.block_progress = {milliseconds(25'000), milliseconds(68'120)};
  frame.position = milliseconds(95'000);
  frame.total = milliseconds(300'000);
  return frame;
}

// Draws frames that follow each other 30 ms apart in a terminal `columns` wide (132: the full
// rows; 80: the compact form); `move_picture` also moves the pulse picture and the data byte
// along, as while a data block plays.
void frames(benchmark::State& state, bool move_picture, unsigned short columns) {
  int controller = -1, terminal_fd = -1;
  winsize size{kRows, columns, 0, 0};
  if (openpty(&controller, &terminal_fd, nullptr, nullptr, &size) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  {
    Terminal terminal(terminal_fd, terminal_fd);
    if (!terminal.enable_raw_mode()) state.SkipWithError("no raw mode");
    const std::string answer = "\x1b[10;1R";  // the cursor position the view asks for
    if (write(controller, answer.data(), answer.size()) < 0) state.SkipWithError("no answer");
    TerminalResult<InlineView> view = InlineView::create(terminal, kPlayViewRows);
    if (!view) {
      state.SkipWithError("no view");
    } else {
      const Line title = title_line("games/loading.tzx", milliseconds(300'000));
      const Line help = key_help_line();
      PlayFrame frame = loading_frame();
      (void)view->draw([&](Buffer& buffer) { render_play_frame(buffer, title, help, frame); });
      drain(controller);
      std::size_t bytes = 0;
      std::size_t shift = 0;
      for (auto _ : state) {
        frame.waveform_progress.first += kTurn;
        frame.block_progress.first += kTurn;
        frame.position += kTurn;
        if (move_picture) {
          frame.picture = picture(++shift);
          frame.data->byte_index += 1;
        }
        if (!view->draw([&](Buffer& buffer) { render_play_frame(buffer, title, help, frame); })) {
          state.SkipWithError("draw failed");
          break;
        }
        bytes += drain(controller);
      }
      state.counters["bytes_per_frame"] =
          benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    }
  }
  close(terminal_fd);
  close(controller);
}

void BM_PlayFrameClocksOnly(benchmark::State& state) { frames(state, false, 132); }
void BM_PlayFramePlaying(benchmark::State& state) { frames(state, true, 132); }
void BM_PlayFramePlaying80(benchmark::State& state) { frames(state, true, 80); }
BENCHMARK(BM_PlayFrameClocksOnly);
BENCHMARK(BM_PlayFramePlaying);
BENCHMARK(BM_PlayFramePlaying80);

}  // namespace
}  // namespace zarvel
