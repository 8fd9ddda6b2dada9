/*
 * Feeds fonts to FigletFont::parse, which gives a font or an error text, and compares the rows
 * that render returns. One test uses the built-in standard font, one a small font put together in
 * memory so that single parsing rules show in the output, and the last goes through a table of
 * broken fonts with the exact message for each.
 */
#include "commands/figlet.h"

#include <gtest/gtest.h>

#include "commands/figlet_standard_font.h"

namespace zarvel {
namespace {

// The span points into the text without copying it, so the text must outlive the span.
std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What Debian's figlet prints for `figlet -W -f standard zarvel`.
TEST(FigletFont, StandardFontRendersLikeFigletAtFullWidth) {
  const auto font = FigletFont::parse(figlet_standard_font());
  ASSERT_TRUE(font) << font.error();
  EXPECT_EQ(font->height(), 6u);
  const std::vector<std::string> expected = {
      R"(                                      _ )", R"(  ____   __ _   _ __  __   __   ___  | |)",
      R"( |_  /  / _` | | '__| \ \ / /  / _ \ | |)", R"(  / /  | (_| | | |     \ V /  |  __/ | |)",
      R"( /___|  \__,_| |_|      \_/    \___| |_|)", R"(                                        )",
  };
  EXPECT_EQ(font->render("zarvel"), expected);
}

TEST(FigletFont, EndMarksHardBlanksAndMissingCharacters) {
  // Height 2; '#' is the hard blank; each glyph row ends in its end mark.
  std::string font = "flf2a# 2 1 8 -1 1\ncomment\n";
  // The glyphs carry no character codes: their order alone, from 32 to 126, says which character
  // each one draws.
  for (char c = 32; c <= 126; ++c) {
    if (c == 'A') {
      font += " /#\\ @ \n";  // trailing blanks after the end mark go too
      font += "/---\\@@\n";
    } else {
      font += std::string(1, c) + "@\n" + std::string(1, c) + "@@\n";
    }
  }
  const auto parsed = FigletFont::parse(bytes(font));
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->render("AbA"), (std::vector<std::string>{" / \\ b / \\ ", "/---\\b/---\\"}));
  // A character the font lacks (U+00E9) is left out.
  EXPECT_EQ(parsed->render("b\xC3\xA9"
                           "b"),
            (std::vector<std::string>{"bb", "bb"}));
}

TEST(FigletFont, BrokenFontsAreErrors) {
  struct Case {
    std::string text;
    std::string error;
  };
  // In the last case the height is 1 and the glyphs of 32 and 33 are there, so 34 is the first one
  // missing.
  const Case cases[] = {
      {"", "not a FIGlet font: the signature flf2a is missing"},
      {"tlf2a$ 6 5 16 15 11", "not a FIGlet font: the signature flf2a is missing"},
      {"flf2a$ 6 5", "the FIGlet font header is incomplete"},
      {"flf2a$ 0 5 16 15 0", "the FIGlet font header is invalid: height 0, 0 comment lines"},
      {"flf2a$ 100000 5 16 15 0",
       "the FIGlet font header is invalid: height 100000, 0 comment lines"},
      {"flf2a$ 1 1 4 0 3\none\n", "the FIGlet font ends in its comment"},
      {"flf2a$ 1 1 4 0 0\n @\n!@\n", "the FIGlet font ends before the glyph of character 34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto font = FigletFont::parse(bytes(c.text));
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error(), c.error);
  }
}

}  // namespace
}  // namespace zarvel
