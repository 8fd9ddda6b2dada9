#include "tape/blocks/pure_data_block.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "tape/blocks/data_block_details.h"
#include "waveform/data_waveform.h"
#include "waveform/pause_waveform.h"

namespace zarvel {

ReadResult<PureDataBlock> read_PureDataBlock(TapeReader& reader) {
  RecordReader record(reader, "PureDataBlock");
  PureDataBlock block;
  std::uint8_t used_bits = 0;
  if (!record.field("length_pulse_zero", reader.read_u16(), block.length_pulse_zero) ||
      !record.field("length_pulse_one", reader.read_u16(), block.length_pulse_one) ||
      !record.field("used_bits", reader.read_u8(), used_bits) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("payload", read_DataPayload(reader, used_bits), block.payload)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const PureDataBlock& block) {
  return fmt::format("PureDataBlock: {:5} bytes, pause {:5}ms (0/1: {}/{}; used_bits: {})",
                     block.payload.length(), block.pause, block.length_pulse_zero,
                     block.length_pulse_one, block.payload.used_bits());
}

void block_details(const PureDataBlock& block, LineSink& sink) {
  add_data_block_details(block.payload.bytes(), sink);
}

std::vector<WaveformPtr> block_waveforms(const PureDataBlock& block, const ConfigRef& config,
                                         bool start_level) {
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<DataWaveform>(
      config, block.length_pulse_zero, block.length_pulse_one, block.payload, start_level));
  // Two pulses per bit: the last is at !start_level. A low pause after a low pulse would only
  // lengthen it, so the pause then opens with a high edge.
  auto pause = PauseWaveform::low(config, block.pause);
  if (start_level && block.payload.bit_counts().bits > 0) pause->open_with_edge(true);
  waveforms.push_back(std::move(pause));
  return waveforms;
}

// Two pulses per bit: without a pause the data ends where it started.
bool block_end_level(const PureDataBlock& block, const ConfigRef&, bool start_level) {
  return block.pause != 0 || start_level;
}

}  // namespace zarvel
