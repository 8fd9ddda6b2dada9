// Texts that come from a tape, made safe to show: bytes from a tape never reach a
// terminal as control sequences.
#ifndef ZARVEL_TEXT_DISPLAY_TEXT_H_
#define ZARVEL_TEXT_DISPLAY_TEXT_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarvel {

// Decodes `bytes` as UTF-8, one U+FFFD per invalid sequence (maximal subpart), then shows
// C0 controls and DEL as their control pictures (U+2400 to U+241F, U+2421) and C1
// controls (U+0080 to U+009F) as U+FFFD. Every display path for tape text uses this.
std::string tape_text(std::span<const std::uint8_t> bytes);
std::string tape_text(std::string_view bytes);

}  // namespace zarvel

#endif  // ZARVEL_TEXT_DISPLAY_TEXT_H_
