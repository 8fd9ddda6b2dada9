/*
 * Checks how many columns single characters take, from zero to two, and that the width of a UTF-8
 * string is counted in columns.
 */
#include "terminal/char_width.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

TEST(CharWidth, ColumnsPerCharacter) {
  struct Case {
    char32_t c;
    int width;
  };
  // Control characters count as zero columns, U+009B included, while the control picture U+2400
  // and the replacement character U+FFFD take one each.
  const Case cases[] = {
      {U'a', 1},    {U' ', 1},    {U'~', 1},    {U'é', 1},    {U'─', 1},   {U'█', 1},
      {U'←', 1},    {0x2400, 1},  {0xFFFD, 1},  {0x00AD, 1},                // soft hyphen
      {U'世', 2},   {U'界', 2},   {0x3000, 2},  {0xFF21, 2},  {0xAC00, 2},  // Hangul
      {0x1F600, 2}, {0x1F3B5, 2}, {0x20000, 2}, {0x2FFFD, 2}, {0x231A, 2}, {0x0301, 0},
      {0x20DD, 0},  {0x200B, 0},  {0x200D, 0},  {0xFE0F, 0},  {0x1160, 0}, {0xE0001, 0},
      {0x00, 0},    {0x1B, 0},    {0x7F, 0},    {0x9B, 0},
  };
  for (const Case& c : cases) {
    // The cast makes the character stream as an integer, which std::hex then prints as its code
    // point.
    SCOPED_TRACE(::testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(c.c));
    EXPECT_EQ(char_width(c.c), c.width);
  }
}

TEST(CharWidth, TextWidthCountsColumnsNotBytes) {
  EXPECT_EQ(text_width(""), 0u);
  EXPECT_EQ(text_width("<←>"), 3u);
  EXPECT_EQ(text_width("e\xCC\x81"), 1u);      // e + combining acute
  EXPECT_EQ(text_width("\xE4\xB8\x96x"), 3u);  // 世x
  EXPECT_EQ(text_width("\xFF\xC3"), 2u);       // two invalid bytes, one U+FFFD each
}

}  // namespace
}  // namespace zarvel
