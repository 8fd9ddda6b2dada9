/*
 * A table of raw byte strings is passed through tape_text and compared with the text to be shown.
 * C0 controls and DEL become their visible control pictures, while C1 controls and malformed UTF-8
 * become U+FFFD.
 */
#include "text/display_text.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(TapeText, DecodesUtf8AndDefusesControls) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  // The nul case passes its length, 6, because a plain literal would end at the nul. Some literals
  // are split since a hex escape would otherwise swallow a following hex digit such as "b" or "A".
  const Case cases[] = {
      {"ascii", "Side B", "Side B"},
      {"utf8", "Espa\xC3\xB1ol \xE2\x82\xAC", "Espa\xC3\xB1ol \xE2\x82\xAC"},
      {"escape sequence", "\x1b[2J\x1b]0;x\x07", "\xE2\x90\x9B[2J\xE2\x90\x9B]0;x\xE2\x90\x87"},
      {"nul, cr, lf, tab", std::string("a\0b\r\n\t", 6),
       "a\xE2\x90\x80"
       "b\xE2\x90\x8D\xE2\x90\x8A\xE2\x90\x89"},
      {"del", "\x7f", "\xE2\x90\xA1"},
      {"c1 csi as utf8",
       "\xC2\x9B"
       "2J",
       "\xEF\xBF\xBD"
       "2J"},
      {"lone continuation", "\x80", "\xEF\xBF\xBD"},
      {"latin1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
      {"truncated 3-byte", "\xE2\x82", "\xEF\xBF\xBD"},
      {"truncated then ascii",
       "\xE2\x82"
       "A",
       "\xEF\xBF\xBD"
       "A"},
      {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tape_text(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace zarvel
