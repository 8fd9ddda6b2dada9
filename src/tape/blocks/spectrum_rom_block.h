// What the ZX Spectrum ROM loader makes of a standard speed block's bytes: a flag byte, the
// body and an XOR checksum; a body of 17 bytes after the flag 0 is a file header.
#ifndef ZARVEL_TAPE_BLOCKS_SPECTRUM_ROM_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_SPECTRUM_ROM_BLOCK_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zarvel {

enum class SpectrumFileType : std::uint8_t {
  Program = 0,
  NumberArray = 1,
  CharacterArray = 2,
  Bytes = 3,
};

// The 17 bytes of a header as the ROM lays them out (little-endian).
struct SpectrumHeader {
  SpectrumFileType type = SpectrumFileType::Program;
  std::array<std::uint8_t, 10> name{};  // padded with spaces, shown as it is
  std::uint16_t length = 0;             // of the data block that follows
  // Program: the autostart line; bytes: the start; arrays: the name in the high byte.
  std::uint16_t param1 = 0;
  std::uint16_t param2 = 0;  // program: where its variables start; bytes: 32768
};

// The header in `bytes` (flag 0, 17 bytes, the checksum), or nullopt when they are not one:
// another length or flag, or a type the ROM does not know. The checksum is not looked at.
std::optional<SpectrumHeader> read_spectrum_header(std::span<const std::uint8_t> bytes);

// As a Spectrum user types it: Program "NAME" LINE 10 (no LINE for an autostart of 32768 or
// more), Bytes "NAME" CODE 16384,6912, Number array "NAME" DATA a(), Character array "NAME"
// DATA a$(). The name is tape text made safe, its trailing spaces kept.
std::string spectrum_header_text(const SpectrumHeader& header);

// The checksum of a ROM block: the last byte, which makes the XOR of all bytes 0. A block of
// fewer than two bytes has no flag and checksum both, and never loads.
struct SpectrumChecksum {
  bool ok = false;
  std::optional<std::uint8_t> stored;  // none in a block of fewer than two bytes
  std::uint8_t computed = 0;           // the XOR of the bytes before the last
};
SpectrumChecksum spectrum_checksum(std::span<const std::uint8_t> bytes);

// The detail line of a bad checksum, "Checksum: BAD (stored 0x3a, computed 0x5c)"; nullopt
// for a good one.
std::optional<std::string> spectrum_checksum_line(std::span<const std::uint8_t> bytes);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_SPECTRUM_ROM_BLOCK_H_
