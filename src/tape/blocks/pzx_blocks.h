// The blocks of a PZX file that have no TZX equivalent: pulses (PULS), data (DATA), a pause
// (PAUS), and a block of a kind this reader does not know, which is skipped. PZX's browse
// points, stops and information are read as the TZX blocks that do the same.
#ifndef ZARVEL_TAPE_BLOCKS_PZX_BLOCKS_H_
#define ZARVEL_TAPE_BLOCKS_PZX_BLOCKS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "record/pzx_pulses.h"
#include "tape/blocks/block.h"

namespace zarvel {

// Runs of pulses, the first one low.
struct PzxPulseBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true};
  std::shared_ptr<const PzxPulses> pulses;
};

// Bits, each a pulse sequence of its own for 0 and for 1, then a tail pulse.
struct PzxDataBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true, .details = true};
  std::shared_ptr<const PzxPulses> pulses;
};

// One level held for a number of T-states.
struct PzxPauseBlock {
  static constexpr BlockKind kind{.sound = true, .sets_level = true};
  std::shared_ptr<const PzxPulses> pulses;  // one pulse
};

struct PzxUnknownBlock {
  static constexpr BlockKind kind{};
  std::array<std::uint8_t, 4> tag{};
  std::uint32_t size = 0;
};

// Each reads the body of `size` bytes after the tag and size.
ReadResult<PzxPulseBlock> read_PzxPulseBlock(TapeReader& reader, std::uint32_t size);
ReadResult<PzxDataBlock> read_PzxDataBlock(TapeReader& reader, std::uint32_t size);
ReadResult<PzxPauseBlock> read_PzxPauseBlock(TapeReader& reader, std::uint32_t size);

// "PZXPulses: 8065 pulses in 3 runs (17481144 T-states)".
std::string block_text(const PzxPulseBlock& block);
// "PZXData:    19 bytes, 152 bits from low (0: 855,855; 1: 1710,1710; tail 945)".
std::string block_text(const PzxDataBlock& block);
// "PZXPause: 3500000 T-states (1000.0ms) low".
std::string block_text(const PzxPauseBlock& block);
// "PZXUnknownBlock: 'XYZ1', 12 bytes skipped".
std::string block_text(const PzxUnknownBlock& block);

std::vector<WaveformPtr> block_waveforms(const PzxPulseBlock& block, const ConfigRef& config,
                                         bool start_level);
std::vector<WaveformPtr> block_waveforms(const PzxDataBlock& block, const ConfigRef& config,
                                         bool start_level);
std::vector<WaveformPtr> block_waveforms(const PzxPauseBlock& block, const ConfigRef& config,
                                         bool start_level);
bool block_end_level(const PzxPulseBlock& block, const ConfigRef& config, bool start_level);
bool block_end_level(const PzxDataBlock& block, const ConfigRef& config, bool start_level);
bool block_end_level(const PzxPauseBlock& block, const ConfigRef& config, bool start_level);
void block_details(const PzxDataBlock& block, LineSink& sink);

}  // namespace zarvel

#endif  // ZARVEL_TAPE_BLOCKS_PZX_BLOCKS_H_
