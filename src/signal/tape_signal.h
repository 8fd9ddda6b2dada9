// A tape's blocks heard one after another as one signal.
#ifndef ZARVEL_SIGNAL_TAPE_SIGNAL_H_
#define ZARVEL_SIGNAL_TAPE_SIGNAL_H_

#include <vector>

#include "tape/blocks/block.h"
#include "waveform/config.h"
#include "waveform/waveform.h"

namespace zarvel {

// Gives each block its waveforms where the blocks before it left the signal: at the level
// they ended on (high for the first block), and, when the last sound heard was a pulse that
// no pause has closed, with a pause heard next opening with one millisecond at the current
// level. Every pulse is timed from edge to edge, so a pulse running into silence would be
// lost to a loader. Blocks without sound in between change nothing.
class TapeSignal {
 public:
  // Where the signal stands between two blocks: all a block's waveforms depend on.
  struct State {
    bool level = true;
    bool pulse_open = false;  // the last sound heard was a pulse, not a pause
  };

  // From the tape's start.
  explicit TapeSignal(ConfigRef config) : config_(std::move(config)) {}
  TapeSignal(ConfigRef config, State state) : config_(std::move(config)), state_(state) {}

  // The waveforms of `block`, the tape's next block, at their start; moves past it.
  std::vector<WaveformPtr> next(const Block& block);
  // The level the next block starts at.
  bool level() const { return state_.level; }
  // Where the next block starts: a signal made from it gives that block the same waveforms.
  State state() const { return state_; }

 private:
  ConfigRef config_;
  State state_;
};

}  // namespace zarvel

#endif  // ZARVEL_SIGNAL_TAPE_SIGNAL_H_
