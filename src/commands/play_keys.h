// What the keys do in the play view, and where the arrows seek to.
#ifndef ZARVEL_COMMANDS_PLAY_KEYS_H_
#define ZARVEL_COMMANDS_PLAY_KEYS_H_

#include <cstddef>
#include <functional>
#include <optional>

#include "terminal/keys.h"
#include "waveform/duration.h"

namespace zarvel {

enum class PlayAction {
  None,
  Finish,
  TogglePause,
  PreviousBlock,
  NextBlock,
  Back,
  Forward,
  Choose,  // a digit 1 to 9: an entry of a tape's menu
  GoOn,    // Enter or Esc: past a tape's menu to the next block
};

// How far b and f move the position.
inline constexpr Duration kSeekStep = std::chrono::seconds(10);

// Only presses count, and modifiers are ignored (so Q does nothing and q quits; b and f
// step back and forward by kSeekStep), except
// Ctrl+C, which finishes whatever kind of event it comes as.
PlayAction play_action(const KeyEvent& key);

// The block the left arrow goes to from block `current`, given how long each block before it
// lasts; nullopt on the first block. The position never rests in a block without sound, so
// such a block just before the current one is stepped over.
std::optional<std::size_t> previous_block(
    std::size_t current, const std::function<Duration(std::size_t)>& block_duration);

// The block the right arrow goes to; nullopt on the last block.
std::optional<std::size_t> next_block(std::size_t current, std::size_t block_count);

}  // namespace zarvel

#endif  // ZARVEL_COMMANDS_PLAY_KEYS_H_
