// The play command end to end: the built program in a pseudo-terminal, with SDL's dummy
// audio driver, driven by keys as a user would.
#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include "support/pseudo_terminal.h"
#include "support/run_binary.h"
#include "support/tape_builder.h"
#include "support/terminal_program.h"

namespace zarvel {
namespace {

using std::chrono::milliseconds;
using testing::expect_same_settings;
using testing::row_containing;
using testing::screen_contains;
using testing::ScreenModel;
using testing::TapeBuilder;
using testing::TerminalProgram;

constexpr std::size_t kColumns = 132;  // the status row needs 122
constexpr std::size_t kRows = 40;
const std::vector<std::string> kDummyAudio = {"SDL_AUDIODRIVER=dummy"};
// The machine may be busy; these only bound a wait for something that should happen.
constexpr milliseconds kPatience(30000);

const char* const kShellScreen = "$ ls\r\ngame.tzx\r\n$ zarvel play game.tzx\r\n";

std::function<bool(const ScreenModel&)> shows(std::string text) {
  return [text](const ScreenModel& screen) { return row_containing(screen, text) >= 0; };
}

std::function<bool(const ScreenModel&)> hides(std::string text) {
  return [text](const ScreenModel& screen) { return row_containing(screen, text) < 0; };
}

// The history lines (not the playing block's row) that name `block`, on screen and above.
int history_lines(const ScreenModel& screen, const std::string& block) {
  int count = 0;
  auto check = [&](const std::string& line) {
    if (line.rfind(block, 0) == 0) ++count;
  };
  for (const std::string& line : screen.scrollback()) check(line);
  for (std::size_t y = 0; y < screen.rows(); ++y) check(screen.row(y));
  return count;
}

// After the command has finished: the last frame's bottom border, then two empty lines, and
// the cursor at the start of the next row, where the shell's prompt goes.
void expect_two_empty_lines_under_the_frame(const ScreenModel& screen) {
  const int bottom = row_containing(screen, " Quit <Q> ");
  ASSERT_GE(bottom, 0) << "no frame on the screen";
  EXPECT_NE(screen.row(bottom).find("└"), std::string::npos);
  EXPECT_EQ(screen.trimmed_row(bottom + 1), "");
  EXPECT_EQ(screen.trimmed_row(bottom + 2), "");
  EXPECT_EQ(screen.cursor_row(), static_cast<std::size_t>(bottom + 3));
  EXPECT_EQ(screen.cursor_column(), 0u);
  EXPECT_TRUE(screen.cursor_visible());
}

// A data block of about half a second: a short pilot, 16 bytes, a 100 ms pause.
TapeBuilder& short_data(TapeBuilder& tape, std::uint8_t first) {
  std::vector<std::uint8_t> data(16);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(first + i);
  return tape.turbo(2168, 667, 735, 855, 1710, 500, 8, 100, data);
}

TEST(PlayCommand, PlaysToTheEndListingPassedBlocksAndRestoresTheTerminal) {
  TapeBuilder builder;
  builder.header().text_description("Loading");
  short_data(builder, 'A');
  builder.pure_tone(2168, 400);
  short_data(builder, 'a');
  const testing::ScopedTapeFile tape = builder.write();

  TerminalProgram program({"play", tape.string()}, kDummyAudio, kColumns, kRows, kShellScreen);
  const termios before = program.settings();
  ASSERT_EQ(program.wait(kPatience), 0) << program.output();
  const ScreenModel& screen = program.screen();
  EXPECT_TRUE(screen.unknown().empty()) << ::testing::PrintToString(screen.unknown());

  // The banner and the settings, printed above the view.
  EXPECT_TRUE(screen_contains(screen, R"( /___|  \__,_| |_|      \_/    \___| |_|)"));
  EXPECT_TRUE(screen_contains(screen, "TZX file:    " + tape.string()));
  EXPECT_TRUE(screen_contains(screen, "Header:      TZX version 1.20"));
  EXPECT_TRUE(screen_contains(screen, "Platform:    ZXSpectrum"));
  EXPECT_TRUE(screen_contains(screen, "Sample rate: 44100"));
  EXPECT_TRUE(screen_contains(screen, "Buffer size: 8820"));
  EXPECT_TRUE(screen_contains(screen, "Buffer time: 200ms"));
  EXPECT_EQ(row_containing(screen, "$ zarvel play game.tzx"), 2);  // what was there stays

  // Every block but the last is listed once; the last is the playing block of the frame.
  EXPECT_EQ(history_lines(screen, "Block 001/004 0m 00s 000ms: TextDescription: Loading"), 1);
  EXPECT_EQ(history_lines(screen, "Block 002/004"), 1);
  EXPECT_EQ(history_lines(screen, "Block 003/004"), 1);
  EXPECT_EQ(history_lines(screen, "Block 004/004"), 0);

  // The last frame stays, with two empty lines under it, and the terminal is as it was.
  const int top = row_containing(screen, "┌ Playback of ");
  ASSERT_GE(top, 1);
  EXPECT_EQ(screen.trimmed_row(top - 1), "");
  EXPECT_NE(screen.row(top + 1).find("│Playing block 004/004"), std::string::npos);
  EXPECT_NE(screen.row(top + 2).find("│Waveform "), std::string::npos);
  EXPECT_NE(screen.row(top + 4).find("│W: "), std::string::npos);
  EXPECT_EQ(row_containing(screen, " Quit <Q> "), top + 5);
  expect_two_empty_lines_under_the_frame(screen);
  expect_same_settings(program.settings(), before);
}

TEST(PlayCommand, KeysPauseSeekAndQuit) {
  TapeBuilder builder;
  builder.header().pure_tone(2168, 6000).pure_tone(2168, 6000).pure_tone(2168, 6000);
  const testing::ScopedTapeFile tape = builder.write();
  TerminalProgram program({"play", tape.string()}, kDummyAudio, kColumns, kRows, kShellScreen);
  const termios before = program.settings();

  ASSERT_TRUE(program.run_until(shows("Playing block 001/003"), kPatience)) << program.output();
  program.type(" ");
  ASSERT_TRUE(program.run_until(shows("** PAUSED **"), kPatience));
  const int status = row_containing(program.screen(), "** PAUSED **");
  const std::string paused_row = program.screen().row(status);
  program.run_for(milliseconds(300));
  EXPECT_EQ(program.screen().row(status), paused_row) << "the times moved while paused";

  // Right: the next block, still paused; the block left is listed as passed.
  program.type("\x1b[C");
  ASSERT_TRUE(program.run_until(shows("Playing block 002/003"), kPatience));
  EXPECT_NE(program.screen().row(row_containing(program.screen(), "Playing block")).find("002"),
            std::string::npos);
  EXPECT_GE(row_containing(program.screen(), "** PAUSED **"), 0);
  EXPECT_EQ(history_lines(program.screen(), "Block 001/003"), 1);

  // Left: back to the first block, which is not listed again.
  program.type("\x1b[D");
  ASSERT_TRUE(program.run_until(shows("Playing block 001/003"), kPatience));
  EXPECT_EQ(history_lines(program.screen(), "Block 001/003"), 1);

  // Upper-case Q does nothing; space plays again.
  program.type("Q");
  EXPECT_EQ(program.wait(milliseconds(300)), -1) << "still running";
  program.type(" ");
  ASSERT_TRUE(program.run_until(hides("** PAUSED **"), kPatience));

  program.type("q");
  ASSERT_EQ(program.wait(kPatience), 0);
  expect_two_empty_lines_under_the_frame(program.screen());
  expect_same_settings(program.settings(), before);
  EXPECT_EQ(history_lines(program.screen(), "Block 002/003"), 0);
}

// Followed, a loop's block is heard and listed twice, and the tape stops at a stop-the-tape
// block and at a stop-if-48K block until space; on a machine that is not 48K only at the first.
TEST(PlayCommand, FollowedFlowRepeatsAndStops) {
  TapeBuilder builder;
  builder.header().loop_start(2);
  short_data(builder, 'A');
  builder.loop_end().pause(0);
  short_data(builder, 'B');
  builder.stop_tape_if_48k().pure_tone(2168, 400);
  const testing::ScopedTapeFile tape = builder.write();

  TerminalProgram program({"play", "--follow-flow", tape.string()}, kDummyAudio, kColumns, kRows,
                          kShellScreen);
  ASSERT_TRUE(program.run_until(shows("** STOP BLOCK 004"), kPatience)) << program.output();
  EXPECT_EQ(history_lines(program.screen(), "Block 002/007"), 2);
  EXPECT_EQ(history_lines(program.screen(), "Block 005/007"), 0);
  program.run_for(milliseconds(300));
  EXPECT_GE(row_containing(program.screen(), "** STOP BLOCK 004"), 0) << "played on alone";
  program.type(" ");
  ASSERT_TRUE(program.run_until(shows("** STOP BLOCK 006"), kPatience)) << program.output();
  EXPECT_EQ(history_lines(program.screen(), "Block 005/007"), 1);
  program.type(" ");
  ASSERT_EQ(program.wait(kPatience), 0) << program.output();

  TerminalProgram not_48k({"play", "--follow-flow", "--not-48k", tape.string()}, kDummyAudio,
                          kColumns, kRows, kShellScreen);
  ASSERT_TRUE(not_48k.run_until(shows("** STOP BLOCK 004"), kPatience)) << not_48k.output();
  not_48k.type(" ");
  ASSERT_EQ(not_48k.wait(kPatience), 0) << not_48k.output();
  EXPECT_EQ(not_48k.output().find("STOP BLOCK 006"), std::string::npos);
}

TEST(PlayCommand, CtrlCQuitsEvenWhilePaused) {
  TapeBuilder builder;
  builder.header().pure_tone(2168, 6000);
  const testing::ScopedTapeFile tape = builder.write();
  // 20 rows hold less than the banner, the settings and the view: the view sits on the
  // bottom row, and the empty lines under it scroll the screen.
  TerminalProgram program({"play", tape.string()}, kDummyAudio, kColumns, 20);
  const termios before = program.settings();
  ASSERT_TRUE(program.run_until(shows("Playing block 001/001"), kPatience));
  ASSERT_EQ(row_containing(program.screen(), " Quit <Q> "), 19);
  program.type(" ");
  ASSERT_TRUE(program.run_until(shows("** PAUSED **"), kPatience));
  program.type("\x03");
  ASSERT_EQ(program.wait(kPatience), 0);
  expect_two_empty_lines_under_the_frame(program.screen());
  expect_same_settings(program.settings(), before);
}

TEST(PlayCommand, TerminationSignalsRestoreTheTerminal) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // 37 s of tone: on a busy machine a short tape could end on its own before the signal.
    TapeBuilder builder;
    builder.header().pure_tone(2168, 60000);
    const testing::ScopedTapeFile tape = builder.write();
    TerminalProgram program({"play", tape.string()}, kDummyAudio, kColumns, kRows);
    const termios before = program.settings();
    ASSERT_TRUE(program.run_until(shows("Playing block 001/001"), kPatience));
    EXPECT_FALSE(program.screen().cursor_visible());
    program.send_signal(signal_number);
    ASSERT_EQ(program.wait(kPatience), 128 + signal_number);
    EXPECT_TRUE(program.screen().cursor_visible());
    expect_same_settings(program.settings(), before);
  }
}

TEST(PlayCommand, ATapeWithNothingToPlayLeavesTheTerminalAlone) {
  struct Case {
    const char* name;
    TapeBuilder tape;
    std::string message;
  };
  const Case cases[] = {
      {"no blocks", TapeBuilder().header(), "Nothing to play: the tape has no blocks"},
      {"no sound", TapeBuilder().header().text_description("Side A").group_start("G").group_end(),
       "Nothing to play: the tape has no sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::ScopedTapeFile tape = c.tape.write();
    TerminalProgram program({"play", tape.string()}, kDummyAudio, kColumns, kRows);
    const termios before = program.settings();
    ASSERT_EQ(program.wait(kPatience), 0);
    EXPECT_EQ(program.output(), c.message + "\r\n");
    expect_same_settings(program.settings(), before);
  }
}

TEST(PlayCommand, NoAudioDeviceStopsBeforeTheTerminalIsTouched) {
  TapeBuilder builder;
  builder.header().pure_tone(2168, 100);
  const testing::ScopedTapeFile tape = builder.write();
  TerminalProgram program({"play", tape.string()}, {"SDL_AUDIODRIVER=no-such-driver"}, kColumns,
                          kRows);
  const termios before = program.settings();
  EXPECT_EQ(program.wait(kPatience), 1);
  EXPECT_NE(program.output().find("audio"), std::string::npos) << program.output();
  EXPECT_EQ(program.output().find("\x1b"), std::string::npos) << program.output();
  expect_same_settings(program.settings(), before);
}

TEST(PlayCommand, WithoutATerminalTheErrorIsReported) {
  TapeBuilder builder;
  builder.header().pure_tone(2168, 100);
  const testing::ScopedTapeFile tape = builder.write();
  const testing::RunResult result = testing::run_zarvel({"play", tape.string()}, {kDummyAudio});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "Error: Failed to read terminal settings: Inappropriate ioctl for device\n");
}

}  // namespace
}  // namespace zarvel
