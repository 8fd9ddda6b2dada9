#include "signal/tape_signal.h"

#include "waveform/pause_waveform.h"

namespace zarvel {
namespace {

// Whether the waveform gives any sample at all; a copy is asked so the original stays at
// its start.
bool sounds(const Waveform& waveform) { return waveform.clone()->next().has_value(); }

}  // namespace

std::vector<WaveformPtr> TapeSignal::next(const Block& block) {
  std::vector<WaveformPtr> waveforms = block.waveforms(config_, level_);
  bool first = true;
  for (const WaveformPtr& waveform : waveforms) {
    if (!sounds(*waveform)) continue;
    auto* pause = dynamic_cast<PauseWaveform*>(waveform.get());
    if (first && pause && pulse_open_) pause->open_with_edge(level_);
    first = false;
    pulse_open_ = pause == nullptr;
  }
  level_ = block.end_level(config_, level_);
  return waveforms;
}

}  // namespace zarvel
