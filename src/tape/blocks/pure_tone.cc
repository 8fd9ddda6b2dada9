/*
 * Reads a tone as two 16-bit words, the pulse length first and then the pulse count, and plays it
 * as one pilot waveform that starts at the level handed in.
 */
#include "tape/blocks/pure_tone.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "waveform/pilot_waveform.h"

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

std::vector<WaveformPtr> block_waveforms(const PureTone& block, const ConfigRef& config,
                                         bool start_level) {
  std::vector<WaveformPtr> waveforms;
  // The whole tone is one waveform. The header's block_end_level goes by the parity of
  // length_tone: 3 pulses from low leave the level high.
  waveforms.push_back(
      std::make_unique<PilotWaveform>(config, block.length_pulse, block.length_tone, start_level));
  return waveforms;
}

}  // namespace zarvel
