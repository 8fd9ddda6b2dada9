/*
 * Turns a record of pulse lengths and bytes into a chain of four waveforms whose levels have to
 * join up. Reading fills the block field by field and ends at the first field that fails.
 * after_pilot gives the level on which both the waveforms and the reported end level depend, so a
 * change to it moves the two together. The text and the details only look at the stored block.
 */
#include "tape/blocks/turbo_speed_data_block.h"

#include <memory>

#include <fmt/format.h>

#include "record/record_reader.h"
#include "tape/blocks/data_block_details.h"
#include "waveform/data_waveform.h"
#include "waveform/pause_waveform.h"
#include "waveform/pilot_waveform.h"
#include "waveform/sync_waveform.h"

namespace zarvel {

ReadResult<TurboSpeedDataBlock> read_TurboSpeedDataBlock(TapeReader& reader) {
  RecordReader record(reader, "TurboSpeedDataBlock");
  TurboSpeedDataBlock block;
  std::uint8_t used_bits = 0;
  // The || chain stops at the first failure, so no later field is read from a wrong position. It
  // follows the byte order of the record, and used_bits has to be stored before read_DataPayload
  // is called with it.
  if (!record.field("length_pulse_pilot", reader.read_u16(), block.length_pulse_pilot) ||
      !record.field("length_pulse_sync_first", reader.read_u16(), block.length_pulse_sync_first) ||
      !record.field("length_pulse_sync_second", reader.read_u16(),
                    block.length_pulse_sync_second) ||
      !record.field("length_pulse_zero", reader.read_u16(), block.length_pulse_zero) ||
      !record.field("length_pulse_one", reader.read_u16(), block.length_pulse_one) ||
      !record.field("length_tone_pilot", reader.read_u16(), block.length_tone_pilot) ||
      !record.field("used_bits", reader.read_u8(), used_bits) ||
      !record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("payload", read_DataPayload(reader, used_bits), block.payload)) {
    return record.failure();
  }
  return block;
}

std::string block_text(const TurboSpeedDataBlock& block) {
  return fmt::format(
      "TurboSpeedDataBlock: {:5} bytes, pause {:5}ms (pilot: {}*{}; sync {}+{}; 0/1: {}/{}; "
      "used_bits: {})",
      block.payload.length(), block.pause, block.length_pulse_pilot, block.length_tone_pilot,
      block.length_pulse_sync_first, block.length_pulse_sync_second, block.length_pulse_zero,
      block.length_pulse_one, block.payload.used_bits());
}

void block_details(const TurboSpeedDataBlock& block, LineSink& sink) {
  add_data_block_details(block.payload.bytes(), sink);
}

namespace {

// The level after the pilot: each pilot pulse flips it.
bool after_pilot(const TurboSpeedDataBlock& block, bool start_level) {
  return block.length_tone_pilot % 2 == 0 ? start_level : !start_level;
}

}  // namespace

std::vector<WaveformPtr> block_waveforms(const TurboSpeedDataBlock& block, const ConfigRef& config,
                                         bool start_level) {
  // With 3 pilot pulses from low the levels are low, high, low, so the sync starts high; with 4 it
  // starts low again.
  const bool level = after_pilot(block, start_level);
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<PilotWaveform>(config, block.length_pulse_pilot,
                                                      block.length_tone_pilot, start_level));
  waveforms.push_back(std::make_unique<SyncWaveform>(config, block.length_pulse_sync_first, level,
                                                     block.length_pulse_sync_second, !level));
  // The sync is one pulse at level and one at !level, so the data starts at level again.
  waveforms.push_back(std::make_unique<DataWaveform>(config, block.length_pulse_zero,
                                                     block.length_pulse_one, block.payload, level));
  // The last pulse (of the data, or of the sync when there is no data) is at !level.
  auto pause = PauseWaveform::silent(config, block.pause);
  // level is the opposite of that last pulse, so the pause opens with a change of level.
  pause->open_with_edge(level);
  waveforms.push_back(std::move(pause));
  return waveforms;
}

// Sync and data are an even number of pulses, so without a pause the level after the pilot
// is also the level after the block.
bool block_end_level(const TurboSpeedDataBlock& block, const ConfigRef&, bool start_level) {
  // Any pause, even 1 ms, ends high whatever the start level. Without one, 3 pilot pulses from low
  // end high and 4 end low.
  return block.pause != 0 || after_pilot(block, start_level);
}

}  // namespace zarvel
