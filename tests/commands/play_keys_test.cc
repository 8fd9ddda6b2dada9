/*
 * Checks how a key event becomes a playback action and which block the left and right arrows lead
 * to. Both tests run a table of cases under a trace that identifies the failing row. The arrow
 * test passes positions and block lengths directly, so it needs neither a player nor a tape.
 */
#include "commands/play_keys.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

using std::chrono::milliseconds;

TEST(PlayAction, KeyTable) {
  const Modifiers none;
  // The flags are positional: the second is alt, the third ctrl.
  const Modifiers ctrl{false, false, true};
  const Modifiers alt{false, true, false};
  struct Case {
    KeyEvent key;
    PlayAction action;
  };
  // Letters are matched by case, so q finishes and Q does nothing. Ctrl+C is the exception to the
  // press rule further down: its repeat and release finish too.
  const Case cases[] = {
      {{Key::Char, U' ', none, KeyKind::Press}, PlayAction::TogglePause},
      {{Key::Char, U'q', none, KeyKind::Press}, PlayAction::Finish},
      {{Key::Char, U'Q', none, KeyKind::Press}, PlayAction::None},
      {{Key::Char, U'q', alt, KeyKind::Press}, PlayAction::Finish},  // modifiers are ignored
      {{Key::Char, U'c', ctrl, KeyKind::Press}, PlayAction::Finish},
      {{Key::Char, U'c', ctrl, KeyKind::Repeat}, PlayAction::Finish},
      {{Key::Char, U'c', ctrl, KeyKind::Release}, PlayAction::Finish},
      {{Key::Char, U'c', none, KeyKind::Press}, PlayAction::None},
      {{Key::Left, 0, none, KeyKind::Press}, PlayAction::PreviousBlock},
      {{Key::Right, 0, none, KeyKind::Press}, PlayAction::NextBlock},
      {{Key::Char, U'b', none, KeyKind::Press}, PlayAction::Back},
      {{Key::Char, U'f', none, KeyKind::Press}, PlayAction::Forward},
      {{Key::Char, U'F', none, KeyKind::Press}, PlayAction::None},
      {{Key::Char, U'f', none, KeyKind::Release}, PlayAction::None},
      // A terminal that reports releases and repeats: only the press counts.
      {{Key::Char, U' ', none, KeyKind::Release}, PlayAction::None},
      {{Key::Char, U' ', none, KeyKind::Repeat}, PlayAction::None},
      {{Key::Char, U'q', none, KeyKind::Release}, PlayAction::None},
      {{Key::Right, 0, none, KeyKind::Release}, PlayAction::None},
      {{Key::Esc, 0, none, KeyKind::Press}, PlayAction::GoOn},
      {{Key::Enter, 0, none, KeyKind::Press}, PlayAction::GoOn},
      {{Key::Char, U'1', none, KeyKind::Press}, PlayAction::Choose},
      {{Key::Char, U'9', none, KeyKind::Press}, PlayAction::Choose},
      {{Key::Char, U'0', none, KeyKind::Press}, PlayAction::None},
      {{Key::Up, 0, none, KeyKind::Press}, PlayAction::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "key " << static_cast<int>(c.key.key) << " '" << static_cast<char>(c.key.ch)
                 << "' kind " << static_cast<int>(c.key.kind));
    EXPECT_EQ(play_action(c.key), c.action);
  }
}

TEST(ArrowTargets, LeftStepsOverABlockWithoutSoundRightGoesOne) {
  const milliseconds z(0), s(500);
  struct Case {
    const char* name;
    std::vector<Duration> durations;
    std::size_t current;
    std::optional<std::size_t> previous;
  };
  // At most one silent block is stepped over. From 3 in {s, z, z, s}, block 2 is silent, so the
  // answer is 1, although 1 is silent too. From 1 in {z, s} nothing lies before the silent block
  // 0, so 0 stands.
  const Case cases[] = {
      {"first block", {s, s}, 0, std::nullopt},
      {"second block", {s, s}, 1, 0},
      {"second block after a description", {z, s}, 1, 0},
      {"[text, data, text, data] on the last", {z, s, z, s}, 3, 1},
      {"[data, text, text, data] on the last", {s, z, z, s}, 3, 1},
      {"previous has sound", {s, s, s}, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(previous_block(c.current, [&](std::size_t i) { return c.durations.at(i); }),
              c.previous);
  }
  EXPECT_EQ(next_block(0, 2), 1u);
  EXPECT_EQ(next_block(1, 2), std::nullopt);
  EXPECT_EQ(next_block(0, 1), std::nullopt);
  // With no blocks there is no next one. Comparing with count - 1 would go wrong here, because an
  // unsigned 0 - 1 wraps to a huge number.
  EXPECT_EQ(next_block(0, 0), std::nullopt);
}

}  // namespace
}  // namespace zarvel
