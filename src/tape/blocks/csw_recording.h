// The CSW recording block (0x18): pulses sampled at the recording's own rate, stored
// run-length encoded (and maybe compressed), then a low pause.
#ifndef ZARVEL_TAPE_BLOCKS_CSW_RECORDING_H_
#define ZARVEL_TAPE_BLOCKS_CSW_RECORDING_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/csw_pulses.h"
#include "tape/blocks/block.h"

namespace zarvel {

struct CSWRecording {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::uint32_t block_length = 0;
  std::uint16_t pause = 1000;     // ms
  std::uint32_t sample_rate = 0;  // Hz, of the recording
  CswCompression compression = CswCompression::Rle;
  std::uint32_t stored_pulses = 0;  // the count the block gives
  DataPayload pulses;               // as stored
  CswSummary decoded;               // what the stored pulses hold
  // The level of the first pulse, which a CSW file states; in a TZX block, the start level.
  std::optional<bool> first_level;
};

// The stored pulses are decoded once to check them: a rate of 0, an unknown compression, a
// cut long pulse or a zlib stream that does not inflate make the block damaged.
ReadResult<CSWRecording> read_CSWRecording(TapeReader& reader);

std::string block_text(const CSWRecording& block);
// The pulses, the first at the start level, then a low pause.
std::vector<WaveformPtr> block_waveforms(const CSWRecording& block, const ConfigRef& config,
                                         bool start_level);
// High after a pause; after none, the opposite of the last pulse.
bool block_end_level(const CSWRecording& block, const ConfigRef& config, bool start_level);
// A line when the block's own pulse count differs from its data's.
void block_details(const CSWRecording& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_CSW_RECORDING_H_
