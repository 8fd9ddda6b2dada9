/*
 * Checks what the play screen shows, from the time formats and single text lines up to whole
 * frames drawn into a buffer. The drawing tests start from one example frame, change a few fields,
 * and compare rows either as plain text or as runs of equal style. The last test goes the other
 * way: it reads small tapes, runs a player on them with a counting sink and a hand-moved clock,
 * and checks the frame taken from that player.
 */
#include "commands/play_screen.h"

#include <gtest/gtest.h>

#include "play/player.h"
#include "support/block_reading.h"
#include "support/tape_builder.h"
#include "terminal/char_width.h"

namespace zarvel {

// Spans in failure messages as their text and style.
void PrintTo(const Span& span, std::ostream* out) {
  *out << ::testing::PrintToString(span.text) << " fg "
       << (span.style.fg ? int(*span.style.fg) : -1) << " bg "
       << (span.style.bg ? int(*span.style.bg) : -1) << (span.style.bold ? " bold" : "");
}

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;

const Style kYellow = fg(Colour::Yellow);
const Style kBold = bold();
const Style kPicture{Colour::BrightYellow, Colour::BrightBlue, false};

// Row y of a buffer as spans of equal style, without the plain blanks at its end.
Line spans(const Buffer& buffer, std::size_t y) {
  Line line;
  for (std::size_t x = 0; x < buffer.width(); ++x) {
    const Cell& cell = buffer.at(x, y);
    // A cell joins the run before it only when the styles are equal, so a run's text grows cell by
    // cell and neighbouring runs always differ in style.
    if (!line.empty() && line.back().style == cell.style) {
      line.back().text += cell.symbol;
    } else {
      line.push_back(Span{cell.symbol, cell.style});
    }
  }
  // Only runs in the default style are trimmed, so blanks with a colour or background survive. A
  // run that becomes empty is removed and the one before it is looked at, which is why a wholly
  // blank row ends as an empty Line.
  while (!line.empty() && line.back().style == Style{}) {
    std::string& text = line.back().text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) break;
    line.pop_back();
  }
  return line;
}

// Adjacent spans of one style joined, empty ones dropped: how a line looks.
Line merged(const Line& line) {
  Line out;
  for (const Span& span : line) {
    // Empty spans must go before the styles are compared. Plain "a", bold "" and plain "b" then
    // join into one plain "ab"; otherwise the bold span would split them.
    if (span.text.empty()) continue;
    if (!out.empty() && out.back().style == span.style) {
      out.back().text += span.text;
    } else {
      out.push_back(span);
    }
  }
  return out;
}

std::string text_of(const Line& line) {
  std::string text;
  for (const Span& span : line) text += span.text;
  return text;
}

TEST(FormatPlayTime, MinutesSecondsMilliseconds) {
  struct Case {
    nanoseconds duration;
    std::string text;
  };
  // Time is cut down to whole milliseconds and negative input shows as zero. Minutes are padded
  // with a blank to two places and are never turned into hours, so they may grow: 61 min + 1500 ms
  // gives "61m 01s 500ms". The largest duration is 9223372036.854 s, which is 153722867 minutes
  // and 16.854 s.
  const Case cases[] = {
      {milliseconds(5120), " 0m 05s 120ms"},
      {minutes(61) + milliseconds(1500), "61m 01s 500ms"},
      {minutes(100), "100m 00s 000ms"},
      {nanoseconds(0), " 0m 00s 000ms"},
      {seconds(60) - nanoseconds(1), " 0m 59s 999ms"},  // never rounded up
      {nanoseconds(-5), " 0m 00s 000ms"},
      {kMaxDuration, "153722867m 16s 854ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_play_time(c.duration), c.text);
  }
}

TEST(BufferTimeText, LargestUnitWithTheExactRest) {
  struct Case {
    nanoseconds duration;
    std::string text;
  };
  // The unit is the largest one that leaves at least 1 before the point, and zeros at the end of
  // the fraction are dropped. 22675700 ns is below a second, so it is divided by 1000000 and shows
  // as 22.6757ms. Nothing is rounded: 2 s + 1 ns keeps all nine decimals.
  const Case cases[] = {
      {milliseconds(200), "200ms"},
      {nanoseconds(22'675'700), "22.6757ms"},
      {milliseconds(1500), "1.5s"},
      {seconds(1), "1s"},
      {seconds(2) + nanoseconds(1), "2.000000001s"},
      {nanoseconds(1'500'000), "1.5ms"},
      {nanoseconds(1'001), "1.001µs"},
      {nanoseconds(25'000), "25µs"},
      {nanoseconds(999), "999ns"},
      {nanoseconds(0), "0ns"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(buffer_time_text(c.duration), c.text);
  }
}

TEST(PlayTexts, BannerIsTheNameInTheStandardFontThenAnEmptyRow) {
  const std::vector<Line> banner = banner_lines();
  // An assertion that ends the test, because the lines below index up to banner[6] and would read
  // past the end of a shorter banner.
  ASSERT_EQ(banner.size(), 7u);
  EXPECT_EQ(text_of(banner[0]), R"(                                      _ )");
  EXPECT_EQ(text_of(banner[4]), R"( /___|  \__,_| |_|      \_/    \___| |_|)");
  EXPECT_EQ(text_of(banner[6]), "");
  for (const Line& line : banner) {
    for (const Span& span : line) EXPECT_EQ(span.style, Style{});
  }
}

TEST(PlayTexts, SettingsLines) {
  Config config;
  config.platform = Platform::AmstradCPC;
  // Size and time are separate arguments that are shown as passed. They agree here: 8820 samples
  // at 44100 per second last 0.2 s.
  const std::vector<Line> lines =
      settings_lines("tapes/game.cdt", Header{1, 20}, config, 8820, milliseconds(200));
  // Labels are padded to 13 columns so that the bold values line up. The empty Line at the end is
  // part of the result and gives a blank row.
  const std::vector<Line> expected = {
      {{"TZX file:    ", {}}, {"tapes/game.cdt", kBold}},
      {{"Header:      ", {}}, {"TZX version 1.20", kBold}},
      {{"Platform:    ", {}}, {"AmstradCPC", kBold}},
      {{"Sample rate: ", {}}, {"44100", kBold}},
      {{"Buffer size: ", {}}, {"8820", kBold}},
      {{"Buffer time: ", {}}, {"200ms", kBold}},
      {{"Device:      ", {}}, {"the default output", kBold}},
      {},
  };
  EXPECT_EQ(lines, expected);
  // The optional last argument names the device, which is row 6. Without it, as in the call above,
  // the row says "the default output".
  EXPECT_EQ(text_of(settings_lines("a", Header{}, config, 0, {}, "USB Audio")[6]),
            "Device:      USB Audio");
  config.platform = Platform::ZXSpectrum;
  EXPECT_EQ(text_of(settings_lines("a", Header{}, config, 0, {})[2]), "Platform:    ZXSpectrum");
  // Another format names itself in the label, which keeps its width.
  EXPECT_EQ(text_of(settings_lines("b.pzx", Header{1, 0, TapeFormat::Pzx}, config, 0, {})[0]),
            "PZX file:    b.pzx");
}

TEST(PlayTexts, TitleAndKeyHelpLines) {
  // The time span is the formatted time with one blank on either side. The second blank in front
  // of "0m" is the padding of the minutes.
  EXPECT_EQ(title_line("game.tzx", milliseconds(5120)),
            (Line{{" Playback of ", bold(fg(Colour::Green))},
                  {"game.tzx", kBold},
                  {"  0m 05s 120ms ", kYellow}}));
  const Line help = key_help_line();
  EXPECT_EQ(text_of(help),
            " Pause / Play <SPACE> Quit <Q> Rewind to previous block <←> Skip to next block <→>"
            " Back 10 s <B> Forward 10 s <F> ");
  // The width is in screen columns, not bytes. Each arrow takes three bytes in UTF-8 but one
  // column, so the string's size is 118 while its width is 114.
  EXPECT_EQ(text_width(text_of(help)), 114u);
  const Style key = bold(fg(Colour::Blue));
  EXPECT_EQ(help[1], (Span{"<SPACE>", key}));
  EXPECT_EQ(help[3], (Span{"<Q>", key}));
  EXPECT_EQ(help[5], (Span{"<←>", key}));
  EXPECT_EQ(help[7], (Span{"<→>", key}));
  EXPECT_EQ(help[9], (Span{"<B>", key}));
  EXPECT_EQ(help[11], (Span{"<F> ", key}));
  // Words and keys alternate, words at the even places, so a step of two visits just the words.
  for (std::size_t i = 0; i < help.size(); i += 2) EXPECT_EQ(help[i].style, Style{});
  // Narrower boxes get fewer words, every key still named.
  struct Case {
    std::size_t width;
    const char* text;
  };
  // The middle form is 51 columns wide, so it is still chosen at 51 and given up at 50. The
  // shortest is 37 columns and is returned even when the width is smaller, as at 10, so the caller
  // has to cope with a line that doesn't fit.
  const Case cases[] = {
      {78, " Pause <SPACE> Quit <Q> Block <←> <→> 10 s <B> <F> "},
      {51, " Pause <SPACE> Quit <Q> Block <←> <→> 10 s <B> <F> "},
      {50, " Pause <SPACE> Quit <Q> <←><→><B><F> "},
      {10, " Pause <SPACE> Quit <Q> <←><→><B><F> "},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(short_key_help_line(c.width)), c.text) << c.width;
}

TEST(PlayTexts, HistoryAndDetailLines) {
  EXPECT_EQ(history_line(3, 12, milliseconds(5120), "Program: game"),
            (Line{{"Block ", {}},
                  {"004", kBold},
                  {"/", {}},
                  {"012", kBold},
                  {" 0m 05s 120ms", kYellow},
                  {": Program: game", {}}}));
  struct Case {
    std::size_t index, count;
    nanoseconds duration;
    std::string text;
  };
  // The index counts from 0 and is shown plus one. Both numbers are filled with zeros to three
  // digits and grow beyond that when needed: 999 of 1234 becomes 1000/1234.
  const Case cases[] = {
      {3, 12, milliseconds(5120), "Block 004/012 0m 05s 120ms: x"},
      {999, 1234, milliseconds(5120), "Block 1000/1234 0m 05s 120ms: x"},
      {0, 2, minutes(10), "Block 001/00210m 00s 000ms: x"},  // no space from the minutes
  };
  for (const Case& c : cases)
    EXPECT_EQ(text_of(history_line(c.index, c.count, c.duration, "x")), c.text);
  // 28 blanks put the detail under the description of a history line: "Block " is 6 columns,
  // "004/012" 7, the time 13 and ": " 2.
  EXPECT_EQ(detail_line("Name: GAME"), plain_line(std::string(28, ' ') + "Name: GAME"));
}

// Makes bytes that tell their own place: offset 0x12 holds 0x32, the character 2. The values stay
// within 0x30 to 0x3f, all printable, so a wrong row or column shows in both halves of the dump.
// The index is the current byte and may lie beyond the size.
DataView view_of(std::size_t size, std::uint64_t index) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i % 16);
  return DataView{DataPayload(std::move(bytes), 8), index, 0};
}

TEST(DataRow, HexDumpOfTheRowHoldingTheCurrentByte) {
  struct Case {
    const char* name;
    DataView view;
    std::string text;
  };
  // The row starts at the index rounded down to a multiple of 16: 0x1234 gives 0x1230, and a size
  // of 0x1238 leaves 8 bytes for it. The offset has at least four hex digits. A short row isn't
  // padded, so its text half moves left, and an index past the end gives a row with no bytes.
  const Case cases[] = {
      {"full row", view_of(0x40, 0x12),
       "  0010: 30 31 32 33 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f   |0123456789:;<=>?|"},
      {"short last row", view_of(0x1238, 0x1234), "  1230: 30 31 32 33 34 35 36 37   |01234567|"},
      {"one byte", view_of(1, 0), "  0000: 30   |0|"},
      {"five digits", view_of(0x12345, 0x12340), "  12340: 30 31 32 33 34   |01234|"},
      {"past the end", view_of(4, 16), "  0010:   ||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(data_row(c.view)), c.text);
  }
}

TEST(DataRow, TheCurrentByteIsYellowInBothHalvesAndTheNinthHasASpaceBefore) {
  const Line row = merged(data_row(view_of(0x1238, 0x1234)));
  // The highlight in the hex half takes in the blank after the digits, while in the text half it
  // is the single character. Offset 0x1234 is the fifth byte of its row.
  const Line expected = {
      {"  1230: 30 31 32 33 ", {}},
      {"34 ", kYellow},
      {"35 36 37   |0123", {}},
      {"4", kYellow},
      {"567|", {}},
  };
  EXPECT_EQ(row, expected);

  const Line full = data_row(view_of(16, 0));
  EXPECT_EQ(full[9], (Span{" ", {}}));  // the extra span, before the ninth byte
  EXPECT_EQ(full[10], (Span{"38 ", {}}));
}

TEST(DataRow, OnlyPrintableBytesShowAsThemselves) {
  // The values sit on both sides of the printable range, 0x20 to 0x7e. Others show as a dot, which
  // keeps one column per byte and keeps control codes such as 0x1b, the start of an escape
  // sequence, out of the terminal.
  const std::vector<std::uint8_t> bytes = {0x7F, 0x1F, 0x20, 0x41, 0x7E, 0x80, 0xFF, 0x00, 0x1B};
  const Line row = data_row(DataView{DataPayload(bytes, 8), 0, 0});
  EXPECT_EQ(text_of(row), "  0000: 7f 1f 20 41 7e 80 ff 00  1b   |.. A~....|");
}

// The common starting point of the drawing tests, whose expected texts are worked out from these
// numbers. Progress pairs hold the elapsed time and the length. The frame is paused and the
// current byte is 0x11, so the dump shows row 0x10. A change here means recomputing the expected
// rows.
PlayFrame example_frame() {
  PlayFrame frame;
  frame.block_index = 3;
  frame.block_count = 12;
  frame.block_duration = milliseconds(5120);
  frame.block_text = "Standard Speed Data Block: Bytes: GAME";
  frame.waveform_text = "DataWaveform";
  frame.picture = "██  ██";
  frame.data = view_of(0x20, 0x11);
  frame.waveform_progress = {milliseconds(1500), milliseconds(4000)};
  frame.block_progress = {milliseconds(2000), milliseconds(5120)};
  frame.position = seconds(62);
  frame.total = minutes(3);
  frame.paused = true;
  return frame;
}

TEST(RenderPlayFrame, SevenRowsEmptyRowThenTheBox) {
  const Line title = title_line("game.tzx", minutes(3));
  const Line help = key_help_line();
  // Inside the two borders 122 columns leave 120, which the paused status line fills exactly:
  // three groups of 36 columns and the 12 of "** PAUSED **".
  Buffer buffer(122, kPlayViewRows);
  render_play_frame(buffer, title, help, example_frame());

  EXPECT_EQ(spans(buffer, 0), Line{});
  EXPECT_EQ(
      buffer.row_text(1), "┌ Playback of game.tzx  3m 00s 000ms " + [] {
        // The border character is three bytes in UTF-8, so the string constructor that repeats a
        // single char can't build this run. The 36 taken off is the title's width: 13 + 8 + 15.
        std::string rest;
        for (int i = 0; i < 122 - 2 - 36; ++i) rest += "─";
        return rest + "┐";
      }());
  EXPECT_EQ(spans(buffer, 1)[1], (Span{" Playback of ", bold(fg(Colour::Green))}));
  EXPECT_EQ(
      spans(buffer, 2),
      (Line{{"│Playing block ", {}},
            {"004", kBold},
            {"/", {}},
            {"012", kBold},
            {" 0m 05s 120ms", kYellow},
            {": Standard Speed Data Block: Bytes: GAME" + std::string(120 - 74, ' ') + "│", {}}}));
  EXPECT_EQ(buffer.row_text(3), "│Waveform DataWaveform" + std::string(120 - 21, ' ') + "│");
  EXPECT_EQ(merged(spans(buffer, 4)),
            (Line{{"│", {}},
                  {"██  ██", kPicture},
                  {"  0010: 30 ", {}},
                  {"31 ", kYellow},
                  {"32 33 34 35 36 37  38 39 3a 3b 3c 3d 3e 3f   |0", {}},
                  {"1", kYellow},
                  {"23456789:;<=>?|" + std::string(120 - 83, ' ') + "│", {}}}));
  // The full form shows elapsed and remaining time, not the length: 4000 - 1500 = 2500 ms for the
  // waveform, 5120 - 2000 = 3120 ms for the block and 180 - 62 = 118 s for the tape.
  const std::string status =
      "W:  0m 01s 500ms  /  0m 02s 500ms   B:  0m 02s 000ms  /  0m 03s 120ms   "
      "T:  1m 02s 000ms  /  1m 58s 000ms   ** PAUSED **";
  EXPECT_EQ(buffer.row_text(5), "│" + status + "│");
  EXPECT_EQ(merged(spans(buffer, 5)), (Line{{"│W: ", {}},
                                            {" 0m 01s 500ms  /  0m 02s 500ms   ", kYellow},
                                            {"B: ", {}},
                                            {" 0m 02s 000ms  /  0m 03s 120ms   ", kYellow},
                                            {"T: ", {}},
                                            {" 1m 02s 000ms  /  1m 58s 000ms   ", kYellow},
                                            {"** PAUSED **", kBold},
                                            {"│", {}}}));
  // The key help line centred on the bottom border: (120 - 114) / 2 = 3 columns in.
  std::string bottom = "└";
  for (int i = 0; i < 3; ++i) bottom += "─";
  bottom += text_of(help);
  for (int i = 0; i < 120 - 3 - 114; ++i) bottom += "─";
  EXPECT_EQ(buffer.row_text(6), bottom + "┘");
}

TEST(RenderPlayFrame, PlayingWithoutDataViewAndTimesPastTheEnd) {
  PlayFrame frame = example_frame();
  frame.paused = false;
  frame.data.reset();  // a pilot tone: only the picture
  // Elapsed times beyond the length, here 4.5 s of 4 s and below 4 min of 3 min. The elapsed part
  // is shown as it is, and the remaining part stops at zero instead of going negative.
  frame.waveform_progress = {milliseconds(4500), milliseconds(4000)};
  frame.position = minutes(4);
  Buffer buffer(130, kPlayViewRows);
  render_play_frame(buffer, Line{}, Line{}, frame);
  EXPECT_EQ(merged(spans(buffer, 4)),
            (Line{{"│", {}}, {"██  ██", kPicture}, {std::string(122, ' ') + "│", {}}}));
  const std::string row = buffer.row_text(5);
  EXPECT_NE(row.find("W:  0m 04s 500ms  /  0m 00s 000ms   B:"), std::string::npos) << row;
  EXPECT_NE(row.find("T:  4m 00s 000ms  /  0m 00s 000ms    "), std::string::npos) << row;
  EXPECT_EQ(row.find("PAUSED"), std::string::npos);
}

TEST(FormatShortTime, MinutesSecondsTenths) {
  // Tenths are cut, not rounded, so 2.69 s gives 2.6. Minutes are not padded and run on past 60.
  EXPECT_EQ(format_short_time(milliseconds(2690)), "0:02.6");
  EXPECT_EQ(format_short_time(milliseconds(61'500) + minutes(60)), "61:01.5");
  EXPECT_EQ(format_short_time(nanoseconds(-5)), "0:00.0");
}

// The rows inside the box, as texts.
std::vector<std::string> row_texts(const Buffer& buffer) {
  std::vector<std::string> rows;
  // Starts below the empty row 0 and the top border, and leaves out the bottom border. Writing y +
  // 1 < height avoids height - 1, which would wrap for a height of 0.
  for (std::size_t y = 2; y + 1 < buffer.height(); ++y) rows.push_back(buffer.row_text(y));
  return rows;
}

TEST(RenderPlayFrame, EveryStateKeepsItsMarkBlockAndTimesAtEveryWidth) {
  PlayFrame playing = example_frame();
  playing.paused = false;
  PlayFrame paused = example_frame();
  PlayFrame stopped = example_frame();
  // This frame is still paused as well, so the test also requires that the stop mark is shown for
  // a frame with both set. Like the block index it counts from 0: 3 shows as 004.
  stopped.stopped_by = 3;
  PlayFrame ended = example_frame();
  ended.paused = false;
  ended.ended = true;
  ended.position = ended.total;
  struct Case {
    const char* name;
    const PlayFrame& frame;
    const char* mark;
  };
  const Case states[] = {{"playing", playing, "Playing"},
                         {"paused", paused, "** PAUSED **"},
                         {"stopped", stopped, "** STOP BLOCK 004 **"},
                         {"ended", ended, "** END **"}};
  const Line help = key_help_line();
  const Line title = title_line("a-rather-long-tape-file-name.tzx", minutes(3));
  // The widths run from a very narrow box to a wide one, and the checks below accept either
  // layout, so they don't fix the width at which one gives way to the other.
  for (const std::size_t width : {40, 60, 80, 110, 121, 130, 160}) {
    for (const Case& c : states) {
      SCOPED_TRACE(::testing::Message() << c.name << " at " << width);
      Buffer buffer(width, kPlayViewRows);
      render_play_frame(buffer, title, help, c.frame);
      for (std::size_t y = 1; y < kPlayViewRows; ++y) {
        EXPECT_EQ(text_width(buffer.row_text(y)), width) << "row " << y;
        // The last column must still hold a border character. That catches text that runs over the
        // edge of the box, which a check of the width alone could miss.
        const std::string last = buffer.at(width - 1, y).symbol;
        EXPECT_TRUE(last == "┐" || last == "│" || last == "┘") << "row " << y << ": " << last;
      }
      std::string inside;
      // The rows are joined so that a search finds a text in whichever row the layout put it. The
      // newline keeps a match from running across two rows.
      for (const std::string& row : row_texts(buffer)) inside += row + "\n";
      EXPECT_NE(inside.find("004/012"), std::string::npos) << inside;
      // A playing frame need not be named from 110 columns on; the other states must show their
      // mark at every width.
      if (c.frame.paused || c.frame.stopped_by || c.frame.ended || width < 110) {
        EXPECT_NE(inside.find(c.mark), std::string::npos) << inside;
      }
      // The block's and the tape's elapsed time and length (or remaining time) are there.
      const bool full = inside.find("T: ") != std::string::npos;
      // The ended frame has its position set to the total, so its elapsed time is the full three
      // minutes.
      const std::string tape_elapsed = c.frame.ended ? "3:00.0" : "1:02.0";
      if (full) {
        EXPECT_NE(inside.find(c.frame.ended ? "T:  3m 00s 000ms  /  0m 00s 000ms"
                                            : "T:  1m 02s 000ms  /  1m 58s 000ms"),
                  std::string::npos)
            << inside;
      } else {
        // In the compact form 5.12 s shows as 0:05.1, and the tape's time is followed by its
        // length instead of what remains.
        EXPECT_NE(inside.find("0:02.0"), std::string::npos) << inside;
        EXPECT_NE(inside.find("0:05.1"), std::string::npos) << inside;
        EXPECT_NE(inside.find(tape_elapsed + " of 3:00.0"), std::string::npos) << inside;
      }
      // The keys: all of them, in one form or another.
      const std::string keys = buffer.row_text(6);
      for (const char* key : {"<SPACE>", "<Q>", "<←>", "<→>", "<B>", "<F>"}) {
        EXPECT_NE(keys.find(key), std::string::npos) << keys;
      }
    }
  }
}

TEST(RenderPlayFrame, CompactFormAt80Columns) {
  Buffer buffer(80, kPlayViewRows);
  PlayFrame frame = example_frame();
  frame.data.reset();
  render_play_frame(buffer, title_line("game.tzx", minutes(3)), key_help_line(), frame);
  // The compact form puts the state mark first and gives the times as elapsed "of" length, in the
  // order block, tape, waveform. The full form has waveform, block, tape, with the mark at the
  // end.
  EXPECT_EQ(row_texts(buffer),
            (std::vector<std::string>{
                "│** PAUSED ** Block 004/012: Standard Speed Data Block: Bytes: GAME" +
                    std::string(78 - 66, ' ') + "│",
                "│Waveform DataWaveform" + std::string(78 - 21, ' ') + "│",
                "│██  ██" + std::string(78 - 6, ' ') + "│",
                "│Block 0:02.0 of 0:05.1  Tape 1:02.0 of 3:00.0  Waveform 0:01.5 of 0:04.0" +
                    std::string(78 - 72, ' ') + "│",
            }));
  // Run 0 is the plain border, so the mark is run 1. In row 5 the border and the word "Block "
  // share a style and form run 0, which makes the first pair of times run 1.
  EXPECT_EQ(merged(spans(buffer, 2))[1], (Span{"** PAUSED **", kBold}));
  EXPECT_EQ(merged(spans(buffer, 5))[1], (Span{"0:02.0 of 0:05.1", kYellow}));
  std::string bottom = "└";
  // The 27 free columns don't split evenly: 13 go to the left and the odd one goes to the right,
  // which gets 14.
  for (int i = 0; i < 13; ++i) bottom += "─";  // (78 - 51) / 2
  bottom += " Pause <SPACE> Quit <Q> Block <←> <→> 10 s <B> <F> ";
  for (int i = 0; i < 78 - 13 - 51; ++i) bottom += "─";
  EXPECT_EQ(buffer.row_text(6), bottom + "┘");
}

TEST(RenderPlayFrame, ATapesMenuTakesTheWaveformAndPictureRows) {
  PlayFrame frame = example_frame();
  frame.paused = true;
  // Differs from the block index, which is 3, so the expected "STOP BLOCK 003" shows that the mark
  // names the block that stopped playback and not the current one.
  frame.stopped_by = 2;
  frame.choices = {"Level 1", "Level 2"};
  for (const std::size_t width : {80, 160}) {
    Buffer buffer(width, kPlayViewRows);
    render_play_frame(buffer, Line{}, Line{}, frame);
    // First in the compact form, last in the full one.
    EXPECT_NE(buffer.row_text(width < 130 ? 2 : 5).find("** STOP BLOCK 003 **"), std::string::npos)
        << width;
    // Searching backwards from position 0 can only match at the start of the row, so this tests a
    // prefix and leaves the padding after it open.
    EXPECT_EQ(buffer.row_text(3).rfind("│Choose: <1> Level 1 <2> Level 2 ", 0), 0u) << width;
    EXPECT_EQ(buffer.row_text(4).rfind("│<1>-<2> plays from that entry, <ENTER> the next block ", 0),
              0u)
        << width;
    EXPECT_EQ(merged(spans(buffer, 3))[1], (Span{"Choose:", kBold}));
  }
}

TEST(RenderPlayFrame, LongTimesAt40ColumnsDropTheWordsButNotTheNumbers) {
  Buffer buffer(40, kPlayViewRows);
  PlayFrame frame = example_frame();
  frame.position = minutes(62);
  frame.total = minutes(125);
  render_play_frame(buffer, Line{}, Line{}, frame);
  // Inside the borders there are 38 columns. With " of " between the numbers this line would need
  // 40, with slashes it needs 34, and the remaining 4 are blank.
  EXPECT_EQ(buffer.row_text(5), "│B 0:02.0/0:05.1 T 62:00.0/125:00.0    │");
}

// A sink that keeps nothing but the count of what it was given.
class CountingSink final : public AudioSink {
 public:
  // The waveform is dropped and only counted. Nothing here plays the queue down, so the count
  // falls only on stop or clear, whatever the clock says.
  void append(WaveformPtr) override { ++queued_; }
  void pause() override {}
  void play() override {}
  void stop() override { queued_ = 0; }
  void clear() override { queued_ = 0; }
  SeekResult seek_to(Duration) override { return {}; }
  std::size_t queued() const override { return queued_; }

 private:
  std::size_t queued_ = 0;
};

// Time stands still until the test adds to now_ or something sleeps, and a sleep moves the time on
// at once without waiting. This makes positions exact to the nanosecond.
class ManualClock final : public PlayerClock {
 public:
  TimePoint now() const override { return now_; }
  void sleep_for(Duration duration) override { now_ += duration; }
  TimePoint now_{std::chrono::hours(1)};
};

TEST(PlayFrameOfPlayer, ShowsTheBlockAndWaveformBeingHeard) {
  // A data block, a description and a tone, in each format that has them.
  const std::vector<std::uint8_t> data = {'G', 'A', 'M', 'E'};
  // The same bits as in the TZX case below, written as pulse lists: a zero is two pulses of 855, a
  // one two pulses of 1710. The four data bytes give the 32 bits passed to pzx_data.
  const std::vector<std::uint16_t> zero = {855, 855};
  const std::vector<std::uint16_t> one = {1710, 1710};
  struct Case {
    const char* format;
    testing::ScopedTapeFile file;
  };
  const Case cases[] = {
      {"TZX", testing::TapeBuilder()
                  .header()
                  .pure_data(855, 1710, 8, 0, data)
                  .text_description("between")
                  .pure_tone(2168, 100)
                  .write()},
      {"PZX", testing::TapeBuilder()
                  .pzx_header()
                  .pzx_data(32, true, 945, zero, one, data)
                  .pzx_browse("between")
                  .pzx_pulses({{100, 2168}})
                  .write(".pzx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const testing::ReadTape read = testing::read_tape(c.file.path());
    // Ends the test on a wrong count, since blocks 0 and 2 are indexed below. The format's header
    // is not one of the three blocks.
    ASSERT_EQ(read.tape.blocks.size(), 3u);
    // Shared with the player, so the test can move the time that the player reads.
    const auto clock = std::make_shared<ManualClock>();
    TapePlayer player(std::make_unique<CountingSink>(), make_config(), read.tape.blocks, clock);

    PlayFrame frame = play_frame(player);
    EXPECT_EQ(frame.block_index, 0u);
    EXPECT_EQ(frame.block_count, 3u);
    EXPECT_EQ(frame.block_text, read.tape.blocks[0]->text());
    EXPECT_EQ(frame.block_duration, player.block_duration(0));
    EXPECT_EQ(frame.waveform_text, player.current_waveform_copy().text());
    // Must hold before the data is dereferenced below, so a failure ends the test here.
    ASSERT_TRUE(frame.data);
    EXPECT_EQ(std::vector<std::uint8_t>(frame.data->payload.bytes().begin(),
                                        frame.data->payload.bytes().end()),
              data);
    EXPECT_EQ(frame.data->byte_index, 0u);
    EXPECT_EQ(frame.total, player.total_duration());
    EXPECT_EQ(frame.position, Duration::zero());
    EXPECT_TRUE(frame.paused);

    // Past the data block, the description (no sound) is skipped: the tone is heard.
    player.play();
    // What is heard lags the clock by one buffer. Moving on by the buffer, the whole data block
    // and 1 ms therefore puts the listener 1 ms into the tone; the silent description adds no
    // time.
    clock->now_ +=
        TapePlayer::buffer_duration(*player.config()) + player.block_duration(0) + milliseconds(1);
    // The refill comes after the clock has moved and before the new frame is taken. The frame is a
    // value filled at the time of the call, so the earlier one would still show the data block.
    player.refill();
    frame = play_frame(player);
    EXPECT_EQ(frame.block_index, 2u);
    EXPECT_EQ(frame.block_text, read.tape.blocks[2]->text());
    EXPECT_FALSE(frame.data);  // a tone has no data view
    EXPECT_FALSE(frame.picture.empty());
    EXPECT_EQ(frame.position, player.block_duration(0) + milliseconds(1));
    EXPECT_EQ(frame.block_progress,
              (std::pair<Duration, Duration>{milliseconds(1), player.block_duration(2)}));
    EXPECT_FALSE(frame.paused);
  }
}

}  // namespace
}  // namespace zarvel
