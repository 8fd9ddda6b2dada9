# Writes OUTPUT, a C++ source that holds the bytes of the font file INPUT.
# Run as: cmake -DINPUT=font.flf -DOUTPUT=font.cc -P embed_figlet_font.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes to a line keeps the generated file readable.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; do not edit.
#include \"commands/figlet_standard_font.h\"

namespace zarvel {
namespace {

constexpr std::uint8_t kFont[${size}] = {
    ${bytes}
};

}  // namespace

std::span<const std::uint8_t> figlet_standard_font() { return kFont; }

}  // namespace zarvel
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
