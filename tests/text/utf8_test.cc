#include "text/utf8.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

// An invalid sequence gives one U+FFFD and moves past its longest valid start only, so the
// byte that broke it is read again.
TEST(DecodeUtf8, CodePointsAndReplacements) {
  struct Case {
    std::string bytes;
    char32_t c;
    std::size_t length;
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC3\xA9", U'\u00E9', 2},
      {"\xF0\x9F\x98\x80", 0x1F600, 4},
      {"\xC0\xAF", kReplacementCharacter, 1},          // overlong
      {"\xED\xA0\x80", kReplacementCharacter, 1},      // surrogate
      {"\xF4\x90\x80\x80", kReplacementCharacter, 1},  // past U+10FFFF
      {"\xE2\x82", kReplacementCharacter, 2},          // cut short by the end
      {"\xE2\x82"
       "A",
       kReplacementCharacter, 2},  // cut short by the next character
      {"\x80", kReplacementCharacter, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    std::size_t pos = 0;
    EXPECT_EQ(decode_utf8(c.bytes, pos), c.c);
    EXPECT_EQ(pos, c.length);
  }
}

TEST(AppendUtf8, EncodesEveryLength) {
  std::string out;
  for (char32_t c : {U'A', U'\u00E9', U'\u2588', char32_t{0x1F600}}) append_utf8(out, c);
  EXPECT_EQ(out, "A\xC3\xA9\xE2\x96\x88\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace zarvel
