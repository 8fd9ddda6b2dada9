#include "tape/blocks/standard_speed_data_block.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "cpc/cpc.h"
#include "record/record_reader.h"
#include "waveform/data_waveform.h"
#include "waveform/pause_waveform.h"
#include "waveform/pilot_waveform.h"
#include "waveform/rom_timing.h"
#include "waveform/sync_waveform.h"

namespace zarvel {

ReadResult<StandardSpeedDataBlock> read_StandardSpeedDataBlock(TapeReader& reader) {
  RecordReader record(reader, "StandardSpeedDataBlock");
  StandardSpeedDataBlock block;
  std::uint16_t length = 0;
  std::vector<std::uint8_t> data;
  if (!record.field("pause", reader.read_u16(), block.pause) ||
      !record.field("length", reader.read_u16(), length) ||
      !record.field("data", reader.read_bytes(length), data)) {
    return record.failure();
  }
  block.data = DataPayload(std::move(data), 8);
  return block;
}

std::string block_text(const StandardSpeedDataBlock& block) {
  return fmt::format("StandardSpeedDataBlock: {} bytes, pause {}ms", block.data.length(),
                     block.pause);
}

void block_details(const StandardSpeedDataBlock& block, LineSink& sink) {
  const std::span<const std::uint8_t> bytes = block.data.bytes();
  if (const std::optional<std::string> line = cpc_detail_line(bytes)) {
    sink.add_line(*line);
    return;
  }
  if (const std::optional<SpectrumHeader> header = read_spectrum_header(bytes)) {
    sink.add_line("SpectrumHeader: " + spectrum_header_text(*header));
  }
  if (const std::optional<std::string> line = spectrum_checksum_line(bytes)) sink.add_line(*line);
}

std::optional<SpectrumChecksum> block_checksum(const StandardSpeedDataBlock& block) {
  const std::span<const std::uint8_t> bytes = block.data.bytes();
  if (read_cpc_record(bytes)) return std::nullopt;
  return spectrum_checksum(bytes);
}

namespace {

// The ROM loader tells a header (flag byte below 128) by its longer pilot. A block without
// bytes has no flag byte; it takes the pilot of a data block.
std::uint16_t pilot_pulses(const DataPayload& data) {
  const std::span<const std::uint8_t> bytes = data.bytes();
  return !bytes.empty() && bytes[0] < 128 ? kRomHeaderPilotPulses : kRomDataPilotPulses;
}

}  // namespace

std::vector<WaveformPtr> block_waveforms(const StandardSpeedDataBlock& block,
                                         const ConfigRef& config, bool start_level) {
  // Both pilot counts are odd, so the pilot ends on the start level.
  std::vector<WaveformPtr> waveforms;
  waveforms.push_back(std::make_unique<PilotWaveform>(config, kRomPilotPulse,
                                                      pilot_pulses(block.data), start_level));
  waveforms.push_back(std::make_unique<SyncWaveform>(config, kRomSyncFirstPulse, !start_level,
                                                     kRomSyncSecondPulse, start_level));
  waveforms.push_back(std::make_unique<DataWaveform>(config, kRomZeroBitPulse, kRomOneBitPulse,
                                                     block.data, !start_level));
  // Sync and data are an even number of pulses, so the last pulse is at start_level. A low
  // pause after a low pulse would only lengthen it, so the pause then opens with a high edge.
  auto pause = PauseWaveform::low(config, block.pause);
  if (!start_level) pause->open_with_edge(true);
  waveforms.push_back(std::move(pause));
  return waveforms;
}

bool block_end_level(const StandardSpeedDataBlock& block, const ConfigRef&, bool start_level) {
  // Without a pause the next block starts with the edge that ends the last pulse.
  if (block.pause == 0) return !start_level;
  return block.pause != 0xFFFF;
}

}  // namespace zarvel
