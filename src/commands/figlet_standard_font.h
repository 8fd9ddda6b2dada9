// The FIGlet standard font file, embedded in the program when it is built.
#ifndef ZARVEL_COMMANDS_FIGLET_STANDARD_FONT_H_
#define ZARVEL_COMMANDS_FIGLET_STANDARD_FONT_H_

#include <cstdint>
#include <span>

namespace zarvel {

// The bytes of standard.flf as installed by Debian's figlet package.
std::span<const std::uint8_t> figlet_standard_font();

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_FIGLET_STANDARD_FONT_H_
