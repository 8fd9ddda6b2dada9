/*
 * Reads the eight bytes of an emulation info block field by field and shows the values on one line
 * of text.
 */
#include "tape/blocks/emulation_info.h"

#include <fmt/format.h>

#include "record/record_reader.h"

namespace zarvel {

ReadResult<EmulationInfo> read_EmulationInfo(TapeReader& reader) {
  RecordReader record(reader, "EmulationInfo");
  EmulationInfo block;
  // The order of the reads is the record's layout, and the first failure stops the chain.
  if (!record.field("flags", reader.read_u16(), block.flags) ||
      !record.field("refresh_delay", reader.read_u8(), block.refresh_delay) ||
      !record.field("interupt_frequency", reader.read_u16(), block.interupt_frequency) ||
      !record.field("reserved_one", reader.read_u8(), block.reserved_one) ||
      !record.field("reserved_two", reader.read_u8(), block.reserved_two) ||
      !record.field("reserved_three", reader.read_u8(), block.reserved_three)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const EmulationInfo& block) {
  // The flags print in binary, 5 as 0b101. Two hexadecimal digits are only a minimum, so a 16-bit
  // interupt_frequency of 0x1234 prints as 1234.
  return fmt::format("EmulationInfo: {:#b} {:02X} {:02X} {:02X} {:02X} {:02X}", block.flags,
                     block.refresh_delay, block.interupt_frequency, block.reserved_one,
                     block.reserved_two, block.reserved_three);
}

}  // namespace zarvel
