/*
 * Checks how input bytes become key events and cursor reports. feed() returns the events its bytes
 * complete and keeps an unfinished rest for the next call; pending() tells whether there is one,
 * and flush() settles it when no more bytes are expected. That rest is state carried between
 * calls, so separate cases use separate parsers.
 */
#include "terminal/keys.h"

#include <gtest/gtest.h>

namespace zarvel {
namespace {

KeyEvent press(Key key, char32_t ch = 0, Modifiers modifiers = {}) {
  return KeyEvent{key, ch, modifiers, KeyKind::Press};
}
KeyEvent character(char32_t ch) { return press(Key::Char, ch); }
// The flags are shift, alt and control in that order. A control byte is reported as its letter,
// 0x60 higher: 0x03 becomes 'c'.
KeyEvent ctrl(char32_t ch) { return press(Key::Char, ch, Modifiers{false, false, true}); }

TEST(KeyParser, BytesToEvents) {
  const Modifiers alt{false, true, false};
  const Modifiers shift{true, false, false};
  struct Case {
    std::string bytes;
    std::vector<InputEvent> events;
  };
  // The modifier parameter is one plus a bit mask, so 2 means shift and 5 means control. The
  // number after a colon is the kind of event: 2 for a repeat, 3 for a release.
  const Case cases[] = {
      {" ", {character(' ')}},
      {"q", {character('q')}},
      {"Q", {character('Q')}},
      {"qa ", {character('q'), character('a'), character(' ')}},
      {"\x03", {ctrl('c')}},
      {"\x11", {ctrl('q')}},
      {"\r", {press(Key::Enter)}},
      {"\x7f", {press(Key::Backspace)}},
      {"\x1b[C", {press(Key::Right)}},
      {"\x1b[D", {press(Key::Left)}},
      {"\x1bOC", {press(Key::Right)}},
      {"\x1bOD", {press(Key::Left)}},
      {"\x1b[A\x1b[B", {press(Key::Up), press(Key::Down)}},
      {"\x1b[1;2C", {press(Key::Right, 0, shift)}},
      {"\x1b[3~", {press(Key::Delete)}},
      {"\x1bq", {press(Key::Char, 'q', alt)}},
      {"\x1b\x1b[C", {press(Key::Esc), press(Key::Right)}},
      {"\xC3\xA9", {character(U'é')}},
      {"\xE2\x86\x90", {character(U'←')}},
      // Sequences that are not keys are dropped whole, and what follows still counts.
      {"\x1b[15~q", {character('q')}},
      {"\x1b[?1;2cq", {character('q')}},
      {"\x1bOPq", {character('q')}},
      {"\x1b[200~", {}},
      {"\xFFq", {character('q')}},
      {"\x1c", {}},
      // The cursor position reply.
      {"\x1b[12;40R", {CursorReport{12, 40}}},
      {"a\x1b[3;1Rb", {character('a'), CursorReport{3, 1}, character('b')}},
      // The extended keyboard protocol's presses, repeats and releases.
      {"\x1b[32u", {character(' ')}},
      {"\x1b[32;1:3u", {KeyEvent{Key::Char, ' ', {}, KeyKind::Release}}},
      {"\x1b[99;5:2u", {KeyEvent{Key::Char, 'c', Modifiers{false, false, true}, KeyKind::Repeat}}},
      {"\x1b[1;1:3C", {KeyEvent{Key::Right, 0, {}, KeyKind::Release}}},
      {"\x1b[113u", {character('q')}},
      {"\x1b[0u", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    KeyParser parser;
    EXPECT_EQ(parser.feed(c.bytes), c.events);
    // A dropped sequence must leave nothing behind, or it would swallow the next key.
    EXPECT_FALSE(parser.pending());
  }
}

TEST(KeyParser, ASequenceCutBetweenReadsIsCompletedByTheNext) {
  const std::vector<std::string> cuts[] = {
      {"\x1b", "[C"}, {"\x1b[", "C"}, {"\x1b", "O", "C"}, {"\x1b[1;", "1:1C"}};
  for (const std::vector<std::string>& parts : cuts) {
    SCOPED_TRACE(::testing::PrintToString(parts));
    KeyParser parser;
    std::vector<InputEvent> events;
    for (const std::string& part : parts) {
      // Events from all parts are collected, so an Esc reported too early for the first part would
      // show up as an extra event.
      for (const InputEvent& e : parser.feed(part)) events.push_back(e);
    }
    EXPECT_EQ(events, std::vector<InputEvent>{press(Key::Right)});
  }
  KeyParser parser;
  // A character can be cut as well: two of its three UTF-8 bytes give no event yet.
  EXPECT_TRUE(parser.feed("\xE2\x86").empty());
  EXPECT_EQ(parser.feed("\x92"), std::vector<InputEvent>{character(U'→')});
}

TEST(KeyParser, FlushTurnsALoneEscIntoTheEscKeyAndDropsCutSequences) {
  KeyParser lone;
  EXPECT_TRUE(lone.feed("\x1b").empty());
  // A lone ESC may be the key or the start of a sequence, so feed() keeps it and leaves the
  // decision to flush().
  EXPECT_TRUE(lone.pending());
  EXPECT_EQ(lone.flush(), std::vector<InputEvent>{press(Key::Esc)});
  EXPECT_FALSE(lone.pending());

  KeyParser cut;
  EXPECT_TRUE(cut.feed("\x1b[1;").empty());
  EXPECT_TRUE(cut.flush().empty());
  // The flush also resets the parser, so this is a plain key and not the final byte of the old
  // sequence.
  EXPECT_EQ(cut.feed("q"), std::vector<InputEvent>{character('q')});
}

TEST(KeyParser, AnEndlessSequenceIsDroppedNotKept) {
  KeyParser parser;
  // No final byte ever comes, so the parser has to give up without a flush(), or its stored rest
  // would grow with the input.
  parser.feed("\x1b[" + std::string(10000, '1'));
  EXPECT_FALSE(parser.pending());
  EXPECT_EQ(parser.feed("q"), std::vector<InputEvent>{character('q')});
}

}  // namespace
}  // namespace zarvel
