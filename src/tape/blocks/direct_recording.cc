/*
 * Reads a direct recording and plays its bits as a waveform followed by a low pause, with the last
 * bit deciding the end level when the pause is zero.
 */
#include "tape/blocks/direct_recording.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "waveform/direct_waveform.h"
#include "waveform/pause_waveform.h"

namespace zarvel {

ReadResult<DirectRecording> read_DirectRecording(TapeReader& reader) {
  RecordReader record(reader, "DirectRecording");
  DirectRecording block;
  std::uint8_t used_bits = 0;
  // The used bits are read before the payload because read_DataPayload needs them to build it.
  if (!record.field("length_sample", reader.read_u16(), block.length_sample) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("used_bits", reader.read_u8(), used_bits) ||
      !record.field("payload", read_DataPayload(reader, used_bits), block.payload)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const DirectRecording& block) {
  return fmt::format("DirectRecording: {:5} bytes, pause {:5}ms (length_sample: {}; used_bits: {})",
                     block.payload.length(), block.pause, block.length_sample,
                     block.payload.used_bits());
}

// The start level is ignored, since the recorded bits give their own levels.
std::vector<WaveformPtr> block_waveforms(const DirectRecording& block, const ConfigRef& config,
                                         bool) {
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<DirectWaveform>(config, block.length_sample, block.payload));
  waveforms.push_back(PauseWaveform::low(config, block.pause));
  return waveforms;
}

bool block_end_level(const DirectRecording& block, const ConfigRef&, bool start_level) {
  if (block.pause != 0) return true;
  const std::uint64_t bits = block.payload.bit_counts().bits;
  // Without this return, bits - 1 would wrap around, as the count is unsigned.
  if (bits == 0) return start_level;
  // A last bit of 1 was played high, so the block ends low.
  return !block.payload.bit(bits - 1);
}

}  // namespace zarvel
