#include "tape/blocks/spectrum_rom_block.h"

#include <fmt/format.h>

#include "text/display_text.h"

namespace zarvel {
namespace {

constexpr std::size_t kHeaderBlockLength = 19;  // flag, 17 bytes, checksum

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The array's one-letter name, kept in bits 0 to 4 of the high byte of param1 as the ROM
// stores a variable's letter. Only 1 to 26 are letters; 31 would be DEL, so the byte goes
// through the safe tape text like the name.
std::string array_letter(const SpectrumHeader& header) {
  return tape_text(std::string(1, static_cast<char>('a' - 1 + ((header.param1 >> 8) & 0x1F))));
}

}  // namespace

std::optional<SpectrumHeader> read_spectrum_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kHeaderBlockLength || bytes[0] != 0x00 || bytes[1] > 3) return std::nullopt;
  SpectrumHeader header;
  header.type = static_cast<SpectrumFileType>(bytes[1]);
  std::copy(bytes.begin() + 2, bytes.begin() + 12, header.name.begin());
  header.length = u16_at(bytes, 12);
  header.param1 = u16_at(bytes, 14);
  header.param2 = u16_at(bytes, 16);
  return header;
}

std::string spectrum_header_text(const SpectrumHeader& header) {
  const std::string name = tape_text(header.name);
  switch (header.type) {
    case SpectrumFileType::Program:
      // The ROM runs no line at all from an autostart of 32768 or more.
      if (header.param1 >= 32768) return fmt::format("Program \"{}\"", name);
      return fmt::format("Program \"{}\" LINE {}", name, header.param1);
    case SpectrumFileType::NumberArray:
      return fmt::format("Number array \"{}\" DATA {}()", name, array_letter(header));
    case SpectrumFileType::CharacterArray:
      return fmt::format("Character array \"{}\" DATA {}$()", name, array_letter(header));
    case SpectrumFileType::Bytes:
      break;
  }
  return fmt::format("Bytes \"{}\" CODE {},{}", name, header.param1, header.length);
}

SpectrumChecksum spectrum_checksum(std::span<const std::uint8_t> bytes) {
  SpectrumChecksum checksum;
  if (bytes.size() < 2) return checksum;
  for (const std::uint8_t byte : bytes.first(bytes.size() - 1)) checksum.computed ^= byte;
  checksum.stored = bytes.back();
  checksum.ok = checksum.computed == *checksum.stored;
  return checksum;
}

std::optional<std::string> spectrum_checksum_line(std::span<const std::uint8_t> bytes) {
  const SpectrumChecksum checksum = spectrum_checksum(bytes);
  const std::size_t length = bytes.size();
  if (checksum.ok) return std::nullopt;
  if (!checksum.stored) {
    return fmt::format("Checksum: BAD ({} byte{}: no room for a flag and a checksum)", length,
                       length == 1 ? "" : "s");
  }
  return fmt::format("Checksum: BAD (stored 0x{:02x}, computed 0x{:02x})", *checksum.stored,
                     checksum.computed);
}

}  // namespace zarvel
