/*
 * Checks Encode row by row: a key event and the cursor mode go in, and the exact bytes must come
 * out. The rows cover the cursor keys in both modes, the fixed sequences with and without
 * modifiers, characters as UTF-8, control keys, and a key number that sends nothing.
 */
#include "terminal/key_encoding.hpp"

#include <string>

#include <gtest/gtest.h>

namespace zg::terminal {
namespace {

TEST(Encode, KeyTable) {
  // A hex escape swallows all the hex digits that follow it. "\x1b[D" is fine because the bracket
  // ends the escape, but a new row for ESC and a letter from a to f needs a split literal, such as
  // "\x1b" "a".
  struct Case {
    KeyEvent key;
    bool applicationCursor;
    // A std::string can hold the zero byte expected for CtrlSpace. That row builds it with a
    // length, since a plain "\0" literal would convert to an empty string and match a key that
    // sends nothing.
    std::string want;
  } cases[] = {
      {KeyEvent::Of(Key::Up), false, "\x1b[A"},
      {KeyEvent::Of(Key::Down), false, "\x1b[B"},
      {KeyEvent::Of(Key::Right), false, "\x1b[C"},
      {KeyEvent::Of(Key::Left), false, "\x1b[D"},
      {KeyEvent::Of(Key::Home), false, "\x1b[H"},
      {KeyEvent::Of(Key::End), false, "\x1b[F"},
      {KeyEvent::Of(Key::Up), true, "\x1bOA"},
      {KeyEvent::Of(Key::Down), true, "\x1bOB"},
      {KeyEvent::Of(Key::Right), true, "\x1bOC"},
      {KeyEvent::Of(Key::Left), true, "\x1bOD"},
      {KeyEvent::Of(Key::Home), true, "\x1bOH"},
      {KeyEvent::Of(Key::End), true, "\x1bOF"},
      // Modifiers change nothing for the keys with a fixed sequence.
      {KeyEvent::Of(Key::Up, ModShift), false, "\x1b[A"},
      {KeyEvent::Of(Key::Left, ModAlt | ModCtrl), true, "\x1bOD"},
      {KeyEvent::Of(Key::Enter), false, "\r"},
      {KeyEvent::Of(Key::Enter, ModAlt), false, "\r"},
      {KeyEvent::Of(Key::Tab), false, "\t"},
      {KeyEvent::Of(Key::Esc), false, "\x1b"},
      {KeyEvent::Of(Key::Esc, ModAlt), false, "\x1b"},
      {KeyEvent::Of(Key::Backspace), false, "\x7f"},
      {KeyEvent::Of(Key::Backspace2), false, "\x7f"},
      {KeyEvent::Of(Key::Backspace2, ModAlt), false, "\x7f"},
      {KeyEvent::Of(Key::Backtab), false, "\x1b[Z"},
      {KeyEvent::Of(Key::Insert), false, "\x1b[2~"},
      {KeyEvent::Of(Key::Delete), false, "\x1b[3~"},
      {KeyEvent::Of(Key::PgUp), false, "\x1b[5~"},
      {KeyEvent::Of(Key::PgDn, ModShift), true, "\x1b[6~"},
      {KeyEvent::Of(Key::F1), false, "\x1bOP"},
      {KeyEvent::Of(Key::F2), false, "\x1bOQ"},
      {KeyEvent::Of(Key::F3), false, "\x1bOR"},
      {KeyEvent::Of(Key::F4), false, "\x1bOS"},
      {KeyEvent::Of(Key::F5), false, "\x1b[15~"},
      {KeyEvent::Of(Key::F6), false, "\x1b[17~"},
      {KeyEvent::Of(Key::F7), false, "\x1b[18~"},
      {KeyEvent::Of(Key::F8), false, "\x1b[19~"},
      {KeyEvent::Of(Key::F9), false, "\x1b[20~"},
      {KeyEvent::Of(Key::F10), false, "\x1b[21~"},
      {KeyEvent::Of(Key::F11), false, "\x1b[23~"},
      {KeyEvent::Of(Key::F12, ModCtrl), false, "\x1b[24~"},
      {KeyEvent::Char(U'x'), false, "x"},
      {KeyEvent::Char(U'x', ModAlt), false, "\x1bx"},
      {KeyEvent::Char(U'X', ModShift), false, "X"},
      {KeyEvent::Char(U'é'), false, "\xc3\xa9"},
      {KeyEvent::Char(U'€', ModAlt), false, "\x1b\xe2\x82\xac"},
      {KeyEvent::Char(0xDC85), false, "\xef\xbf\xbd"},  // never an invalid byte to the child
      {KeyEvent::Of(Key::CtrlSpace), false, std::string(1, '\0')},
      {KeyEvent::Of(Key::CtrlA), false, "\x01"},
      {KeyEvent::Of(Key::CtrlC), false, "\x03"},
      {KeyEvent::Of(Key::CtrlC, ModAlt), false, "\x1b\x03"},
      {KeyEvent::Of(Key::CtrlZ), false, "\x1a"},
      {KeyEvent::Of(Key::CtrlBackslash), false, "\x1c"},
      {KeyEvent::Of(Key::CtrlRightSq), false, "\x1d"},
      {KeyEvent::Of(Key::CtrlCarat), false, "\x1e"},
      {KeyEvent::Of(Key::CtrlUnderscore), false, "\x1f"},
      {KeyEvent::Of(static_cast<Key>(200)), false, ""},
  };
  // EXPECT_EQ does not stop the test, so one run reports all the rows that fail.
  for (const auto& c : cases) {
    // The strings compared are largely control bytes and hard to read in a failure, so the message
    // names the row by its numbers. The casts make the key, character and modifiers print as
    // integers.
    EXPECT_EQ(Encode(c.key, c.applicationCursor), c.want)
        << "key " << static_cast<int>(c.key.key) << " ch " << static_cast<int>(c.key.ch) << " mods "
        << static_cast<int>(c.key.mods) << " application " << c.applicationCursor;
  }
}

}  // namespace
}  // namespace zg::terminal
