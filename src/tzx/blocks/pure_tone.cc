/*
 * Reads a tone as two 16-bit numbers, pulse length before pulse count, and renders them in that
 * order, so 2168 and 8063 show as 2168*8063.
 */
#include "tzx/blocks/pure_tone.h"

#include <fmt/format.h>

#include "tzx/record_reader.h"

namespace zarvel {

ReadResult<PureTone> read_PureTone(TapeReader& reader) {
  RecordReader record(reader, "PureTone");
  PureTone tone;
  if (!record.field("length_pulse", reader.read_u16(), tone.length_pulse) ||
      !record.field("length_tone", reader.read_u16(), tone.length_tone)) {
    return record.failure();
  }
  return tone;
}

std::string block_text(const PureTone& block) {
  return fmt::format("PureTone: {}*{}", block.length_pulse, block.length_tone);
}

}  // namespace zarvel
