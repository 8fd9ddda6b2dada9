// A tape's blocks heard one after another as one signal.
#ifndef ZARVEL_SIGNAL_TAPE_SIGNAL_H_
#define ZARVEL_SIGNAL_TAPE_SIGNAL_H_

#include <vector>

#include "signal/tape_flow.h"
#include "tape/blocks/block.h"
#include "waveform/config.h"
#include "waveform/waveform.h"

namespace zarvel {

// Gives each block its waveforms where the blocks before it left the signal: at the level
// they ended on (high for the first block), and, when the last sound heard was a pulse that
// no pause has closed, with a pause heard next opening with one millisecond at the current
// level. Every pulse is timed from edge to edge, so a pulse running into silence would be
// lost to a loader. Blocks without sound in between change nothing. For the same reason a
// signal that ends on such a pulse closes it: the tape's last block heard is followed by one
// millisecond at the level opposite to that pulse, then nothing.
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
  // The same for the last block heard, with the closing edge after its own waveforms when
  // the signal would end on an open pulse.
  std::vector<WaveformPtr> last(const Block& block);
  // Ends the signal where it stands: the closing edge when the last sound heard was a pulse
  // that no pause has closed, else null.
  WaveformPtr close();
  // Either of the two.
  std::vector<WaveformPtr> next(const Block& block, bool is_last) {
    return is_last ? last(block) : next(block);
  }
  // The level the next block starts at.
  bool level() const { return state_.level; }
  // Where the next block starts: a signal made from it gives that block the same waveforms.
  State state() const { return state_; }

 private:
  ConfigRef config_;
  State state_;
};

// Hears the blocks of `blocks` in `order` through one signal from the tape's start, the last
// one with its closing edge: calls `use(index, waveforms)` with each block's file index and
// waveforms, until `use` returns false. Returns whether every block was heard.
template <typename Use>
bool hear_each(const ConfigRef& config, const std::vector<BlockPtr>& blocks, const TapeFlow& order,
               Use use) {
  TapeSignal signal(config);
  for (FlowCursor at = order.begin(); at != order.end();) {
    const std::size_t index = *at;
    ++at;
    if (!use(index, signal.next(*blocks[index], at == order.end()))) return false;
  }
  return true;
}

}  // namespace zarvel

#endif  // ZARVEL_SIGNAL_TAPE_SIGNAL_H_
