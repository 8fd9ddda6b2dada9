#include "signal/tape_signal.h"

#include "waveform/pause_waveform.h"

namespace zarvel {
namespace {

// Whether the waveform gives any sample at all; a copy is asked so the original stays at
// its start.
bool sounds(const Waveform& waveform) { return waveform.clone()->next().has_value(); }

}  // namespace

std::vector<WaveformPtr> TapeSignal::next(const Block& block) {
  std::vector<WaveformPtr> waveforms = block.waveforms(config_, state_.level);
  bool first = true;
  for (const WaveformPtr& waveform : waveforms) {
    if (!sounds(*waveform)) continue;
    auto* pause = dynamic_cast<PauseWaveform*>(waveform.get());
    if (first && pause && state_.pulse_open) pause->open_with_edge(state_.level);
    first = false;
    state_.pulse_open = pause == nullptr;
  }
  state_.level = block.end_level(config_, state_.level);
  return waveforms;
}

std::vector<WaveformPtr> TapeSignal::last(const Block& block) {
  std::vector<WaveformPtr> waveforms = next(block);
  if (WaveformPtr edge = close()) waveforms.push_back(std::move(edge));
  return waveforms;
}

WaveformPtr TapeSignal::close() {
  if (!state_.pulse_open) return nullptr;
  // A pause of one millisecond, all of it the edge: the level after a pulse is already the
  // opposite of that pulse's.
  std::unique_ptr<PauseWaveform> edge = PauseWaveform::silent(config_, 1);
  edge->open_with_edge(state_.level);
  state_.pulse_open = false;
  return edge;
}

}  // namespace zarvel
