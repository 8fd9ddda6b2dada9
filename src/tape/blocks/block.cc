/*
 * Defaults for a silent block: callers still get one waveform to play, and the signal level passes
 * through to the next block.
 */
#include "tape/blocks/block.h"

#include "waveform/empty_waveform.h"

namespace zarvel {

std::vector<WaveformPtr> Block::waveforms(const ConfigRef& config, bool) const {
  std::vector<WaveformPtr> list;
  list.push_back(std::make_unique<EmptyWaveform>(config));
  return list;
}

bool Block::end_level(const ConfigRef&, bool start_level) const { return start_level; }

void Block::add_details(LineSink&) const {}

}  // namespace zarvel
