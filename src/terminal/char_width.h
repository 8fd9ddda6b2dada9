// How many terminal columns a character takes.
#ifndef ZARVEL_TERMINAL_CHAR_WIDTH_H_
#define ZARVEL_TERMINAL_CHAR_WIDTH_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace zarvel {

// 2 for East Asian wide and fullwidth characters (CJK, most emoji), 0 for combining marks,
// format characters and controls, 1 otherwise.
int char_width(char32_t c);

// Columns that `text` (UTF-8) takes, with an invalid sequence counted as one U+FFFD.
std::size_t text_width(std::string_view text);

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_CHAR_WIDTH_H_
