// The hardware type block (0x33): the machines and devices a tape is meant for, and
// whether its program runs with each. It makes no sound.
#ifndef ZARVEL_TAPE_BLOCKS_HARDWARE_TYPE_H_
#define ZARVEL_TAPE_BLOCKS_HARDWARE_TYPE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "record/byte_enum.h"
#include "record/read_error.h"
#include "record/tape_reader.h"
#include "tape/blocks/block.h"
#include "tape/blocks/hardware_vocabulary.h"

namespace zarvel {

// Three bytes in the file: category, identifier, compatibility.
struct HardwareTypeBlockEntry {
  // Unknown holds the category byte when it is above 0x10.
  ByteEnum<HardwareType> hardware_type;
  // The identifier byte when hardware_type is Unknown; 0 otherwise.
  std::uint8_t unknown_hardware_id = 0;
  ByteEnum<HardwareInformation> information;
};

struct HardwareTypeBlock {
  static constexpr BlockKind kind{.details = true};
  std::uint8_t entry_count = 0;
  std::vector<HardwareTypeBlockEntry> entries;
};

// The body after the identifier byte; fails only when the file ends inside it.
ReadResult<HardwareTypeBlock> read_HardwareTypeBlock(TapeReader& reader);
// One entry; always consumes three bytes when they are there.
ReadResult<HardwareTypeBlockEntry> read_HardwareTypeBlockEntry(TapeReader& reader);
// A category byte from 0x00 to 0x10 and the identifier after it. Fails (back at the
// start) for any other category byte and when either byte is missing.
ReadResult<HardwareType> read_HardwareType(TapeReader& reader);

// "Computer::ZXSpectrum48kPlus: Runs", "17: RunsDoesntUse", "Joystick::Kempston: 7".
std::string hardware_entry_text(const HardwareTypeBlockEntry& entry);

// "HardwareTypeBlock: 2 entries".
std::string block_text(const HardwareTypeBlock& block);
// One line per entry, in file order.
void block_details(const HardwareTypeBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_HARDWARE_TYPE_H_
