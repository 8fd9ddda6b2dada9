// The turbo speed data block (0x11): like the standard block, with every timing given by the
// tape and a silent pause after the data.
#ifndef ZARVEL_TAPE_BLOCKS_TURBO_SPEED_DATA_BLOCK_H_
#define ZARVEL_TAPE_BLOCKS_TURBO_SPEED_DATA_BLOCK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "record/data.h"
#include "tape/blocks/block.h"
#include "waveform/rom_timing.h"

namespace zarvel {

struct TurboSpeedDataBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::uint16_t length_pulse_pilot = kRomPilotPulse;  // T-states
  std::uint16_t length_pulse_sync_first = kRomSyncFirstPulse;
  std::uint16_t length_pulse_sync_second = kRomSyncSecondPulse;
  std::uint16_t length_pulse_zero = kRomZeroBitPulse;
  std::uint16_t length_pulse_one = kRomOneBitPulse;
  std::uint16_t length_tone_pilot = kRomDataPilotPulses;  // pulses
  std::uint16_t pause = 1000;                             // ms
  DataPayload payload;                                    // holds the record's used_bits
};

ReadResult<TurboSpeedDataBlock> read_TurboSpeedDataBlock(TapeReader& reader);

std::string block_text(const TurboSpeedDataBlock& block);
// Pilot, sync and data with the block's timings, then a silent pause.
std::vector<WaveformPtr> block_waveforms(const TurboSpeedDataBlock& block, const ConfigRef& config,
                                         bool start_level);
// High after a pause; after none, the level that follows the data.
bool block_end_level(const TurboSpeedDataBlock& block, const ConfigRef& config, bool start_level);
// The CPC record line of the payload, if it holds one.
void block_details(const TurboSpeedDataBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_TURBO_SPEED_DATA_BLOCK_H_
