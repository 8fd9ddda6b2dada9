#include "terminal/progress_line.h"

#include <gtest/gtest.h>

#include "support/pseudo_terminal.h"

namespace zarvel {
namespace {

TEST(ProgressLine, FitsTheTextToTheWidthAndDefusesControls) {
  struct Case {
    std::string text;
    std::size_t columns;
    std::string shown;
  };
  const Case cases[] = {
      {"1/3 done: a.tzx", 80, "1/3 done: a.tzx"},
      {"1/3 done: a.tzx", 8, "1/3 done"},
      {"", 5, ""},
      {"abc", 0, ""},
      // Wide characters take two columns and are never cut in half.
      {"ab\u30c6\u30fc\u30d7", 5, "ab\u30c6"},
      {"ab\u30c6\u30fc\u30d7", 6, "ab\u30c6\u30fc"},
      // A file name may hold any byte: escapes and line breaks are shown, not obeyed.
      {"x\x1b[2J\r\ny", 80, "x\u241b[2J\u240d\u240ay"},
      {"bad \xff byte", 80, "bad \ufffd byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(fit_line(c.text, c.columns), c.shown);
  }
}

// Each show replaces the line in place, one column short of the width; clear erases it.
TEST(ProgressLine, RedrawsInPlaceAndErases) {
  testing::PseudoTerminal terminal(12, 5);
  {
    ProgressLine line(terminal.terminal_fd());
    line.show("0/2 done: first.tzx");
    line.show("1/2");
    line.clear();
    line.show("2/2");
  }  // and erased when it goes
  EXPECT_EQ(terminal.output(),
            "\r0/2 done: f\x1b[K"
            "\r1/2\x1b[K"
            "\r\x1b[K"
            "\r2/2\x1b[K"
            "\r\x1b[K");
}

}  // namespace
}  // namespace zarvel
