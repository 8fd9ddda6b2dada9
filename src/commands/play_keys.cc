/*
 * Maps key events to play actions and works out which block an arrow key leads to, without
 * touching the player itself.
 */
#include "commands/play_keys.h"

namespace zarvel {

PlayAction play_action(const KeyEvent& key) {
  // Stands before the kind test so that repeats and releases of Ctrl+C finish too.
  if (key.key == Key::Char && key.ch == U'c' && key.modifiers.ctrl) return PlayAction::Finish;
  if (key.kind != KeyKind::Press) return PlayAction::None;
  switch (key.key) {
    case Key::Char:
      if (key.ch == U' ') return PlayAction::TogglePause;
      if (key.ch == U'q') return PlayAction::Finish;
      if (key.ch == U'b') return PlayAction::Back;
      if (key.ch == U'f') return PlayAction::Forward;
      if (key.ch >= U'1' && key.ch <= U'9') return PlayAction::Choose;
      return PlayAction::None;
    case Key::Left:
      return PlayAction::PreviousBlock;
    case Key::Right:
      return PlayAction::NextBlock;
    case Key::Enter:
    case Key::Esc:
      return PlayAction::GoOn;
    default:
      return PlayAction::None;
  }
}

std::optional<std::size_t> previous_block(
    std::size_t current, const std::function<Duration(std::size_t)>& block_duration) {
  if (current == 0) return std::nullopt;
  const bool silent_before = block_duration(current - 1) == Duration::zero();
  // With block 4 silent, 5 leads to 3; with block 0 silent, 1 still leads to 0.
  if (silent_before && current >= 2) return current - 2;
  return current - 1;
}

std::optional<std::size_t> next_block(std::size_t current, std::size_t block_count) {
  // Adding to `current` rather than subtracting from the count keeps an empty list from wrapping
  // round.
  if (current + 1 >= block_count) return std::nullopt;
  return current + 1;
}

}  // namespace zarvel
