/*
 * Feeds terminal bytes to an InputDecoder and compares the resulting events as short texts. Most
 * tests are tables: check passes each row to decode, which makes a fresh decoder, feeds it the
 * chunks in order, flushes it if the row asks for that, and describes what came out, so no state
 * leaks between rows. Tests of a large paste and of the pending and pasting states drive a decoder
 * directly. One test covers PastedKeys and PastedText instead, which work on text already pasted.
 */
#include "platform/input_decoder.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zg {
namespace {

using ::testing::ElementsAreArray;

// The letters come in the fixed order S, C, A, so expected texts must use it too: Shift with Ctrl
// is "SC", Ctrl with Alt is "CA".
std::string mods(std::uint8_t m) {
  std::string s;
  if (m & ModShift) s += "S";
  if (m & ModCtrl) s += "C";
  if (m & ModAlt) s += "A";
  return s;
}

std::string keyName(Key k) {
  // Indexed by distance from Key::Up, so the names must follow the order of the Key enumerators
  // from Up on, without gaps.
  static const char* named[] = {"Up", "Down", "Right", "Left", "Home", "End", "PgUp", "PgDn",
                                "Ins", "Del", "Backtab", "F1", "F2", "F3", "F4", "F5", "F6",
                                "F7", "F8", "F9", "F10", "F11", "F12"};
  auto code = static_cast<int>(k);
  if (code > static_cast<int>(Key::Rune)) return named[code - static_cast<int>(Key::Up)];
  switch (k) {
    case Key::Backspace: return "Backspace";
    case Key::Tab: return "Tab";
    case Key::Enter: return "Enter";
    case Key::Esc: return "Esc";
    case Key::Backspace2: return "Backspace2";
    case Key::CtrlSpace: return "CtrlSpace";
    default: break;
  }
  // Backspace, Tab and Enter have codes in this range too, but the switch has already returned for
  // them. Code 0x17 is 23, and 'A' + 22 gives "CtrlW".
  if (code >= 1 && code <= 26) return fmt::format("Ctrl{}", char('A' + code - 1));
  return fmt::format("Ctrl#{}", code);
}

// Used both by the expected rows and by describe, so the two sides spell a character alike: é with
// Alt is 'U+00E9'+A.
std::string ch(char32_t c, std::string m = "") {
  return fmt::format("'U+{:04X}'{}", std::uint32_t(c), m.empty() ? "" : "+" + m);
}

// Events as short texts, so a failing row shows what came out.
std::string describe(const Event& e) {
  if (auto* k = std::get_if<KeyEvent>(&e)) {
    if (k->key == Key::Rune) return ch(k->ch, mods(k->mods));
    return keyName(k->key) + (k->mods ? "+" + mods(k->mods) : "");
  }
  if (auto* m = std::get_if<MouseEvent>(&e)) {
    // The button mask is in hexadecimal, so the wheel directions read b100, b200, b400 and b800,
    // and b0 means no button.
    return fmt::format("mouse {},{} b{:x}{}{}", m->x, m->y, m->buttons,
                       m->mods ? "+" + mods(m->mods) : "", m->drag ? " drag" : "");
  }
  if (auto* p = std::get_if<PasteEvent>(&e)) return "paste " + p->text;
  return "other";
}

std::vector<std::string> decode(const std::vector<std::string>& chunks, bool timeout) {
  InputDecoder d;
  std::vector<Event> events;
  for (const auto& c : chunks) d.Feed(c, events);
  // Bytes still held leave no trace in the result, so without a flush an empty list can mean
  // either that input was dropped or that it is still waiting.
  if (timeout) d.Flush(events);
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(describe(e));
  return out;
}

struct Case {
  std::vector<std::string> chunks;  // one Feed each
  bool timeout;                     // Flush at the end, as when the wait for more ran out
  std::vector<std::string> want;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // EXPECT lets the remaining rows run after a failure. The matcher requires the same events in
    // the same order, with none extra.
    EXPECT_THAT(decode(c.chunks, c.timeout), ElementsAreArray(c.want))
        << "input " << ::testing::PrintToString(c.chunks);
  }
}

// The modifier parameter is one more than its bits: 6 gives 5, Shift and Ctrl, and 9 gives 8,
// Meta, which is reported as Alt. The numbers before '~' are not contiguous: F5 is 15 but F6 is
// 17, and F10 is 21 but F11 is 23.
TEST(InputDecoder, CursorEditingAndFunctionKeysInEveryForm) {
  check({
      {{"\x1b[A\x1b[B\x1b[C\x1b[D"}, false, {"Up", "Down", "Right", "Left"}},
      {{"\x1bOA\x1bOD"}, false, {"Up", "Left"}},
      {{"\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;6D\x1b[1;9A"}, false,
       {"Up+C", "Down+S", "Right+A", "Left+SC", "Up+A"}},
      {{"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH\x1bOF"}, false,
       {"Home", "End", "Home", "End", "Home", "End", "Home", "End"}},
      {{"\x1b[1;5H\x1b[1;2F"}, false, {"Home+C", "End+S"}},
      {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, false, {"Ins", "Del", "PgUp", "PgDn"}},
      {{"\x1b[3;2~\x1b[2;5~\x1b[2;2~\x1b[6;2~"}, false, {"Del+S", "Ins+C", "Ins+S", "PgDn+S"}},
      {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}, false, {"F1", "F2", "F3", "F4"}},
      {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, false, {"F1", "F2", "F3", "F4", "F5"}},
      {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}, false,
       {"F6", "F7", "F8", "F9", "F10", "F11", "F12"}},
      {{"\x1b[1;2P\x1b[1;2Q\x1bO2R\x1b[13;2~\x1b[18;2~\x1b[24;2~\x1b[15;5~"}, false,
       {"F1+S", "F2+S", "F3+S", "F3+S", "F7+S", "F12+S", "F5+C"}},
      {{"\x1b[[A\x1b[[E"}, false, {"F1", "F5"}},
      {{"\x1b[Z"}, false, {"Backtab"}},
      {{"\x1bOM"}, false, {"Enter"}},
  });
}

// The first string carries an explicit length because it begins with a NUL byte, which would
// otherwise end it at once. Control bytes without a key of their own also carry the Ctrl modifier,
// hence "CtrlA+C". The literal after \x80 is split because the 'b' would be read as another hex
// digit.
TEST(InputDecoder, ControlBytesAndCharacters) {
  check({
      {{std::string("\0\x01\x08\x09\x0a\x0d\x17\x1c\x1f\x7f", 10)}, false,
       {"CtrlSpace+C", "CtrlA+C", "Backspace", "Tab", "CtrlJ+C", "Enter", "CtrlW+C",
        "Ctrl#28+C", "Ctrl#31+C", "Backspace2"}},
      {{"aZ ~"}, false, {ch('a'), ch('Z'), ch(' '), ch('~')}},
      {{"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80"}, false, {ch(U'é'), ch(U'日'), ch(0x1F600)}},
      // Invalid UTF-8: each bad byte is one U+FFFD and decoding goes on.
      {{"a\x80" "b\xff\xc0\xaf"}, false, {ch('a'), ch(0xFFFD), ch('b'), ch(0xFFFD), ch(0xFFFD), ch(0xFFFD)}},
      {{"\xe2\x28\xa1"}, false, {ch(0xFFFD), ch('('), ch(0xFFFD)}},
      {{"\xed\xa0\x80"}, false, {ch(0xFFFD), ch(0xFFFD), ch(0xFFFD)}},  // a surrogate
  });
}

// After two Escs, only '[' or 'O' makes the first one Alt. With 'q' the first is a key of its own
// and the second combines with 'q'. After "ESC O", 'x' could end a sequence, so the whole is
// swallowed, while 0x01 could not, so Alt-O comes out and the byte is decoded separately.
TEST(InputDecoder, AltAsAnEscPrefixAndTheLoneEsc) {
  check({
      {{"\x1bx\x1bX\x1b" "3"}, false, {ch('x', "A"), ch('X', "A"), ch('3', "A")}},
      {{"\x1b\x7f\x1b\x01\x1b\r"}, false, {"Backspace2+A", "CtrlA+CA", "Enter+A"}},
      {{"\x1b\xc3\xa9"}, false, {ch(U'é', "A")}},
      {{"\x1b\x1b[A\x1b\x1bOP"}, false, {"Up+A", "F1+A"}},
      // A lone Esc waits for what may follow, and is Esc when nothing does in time.
      {{"\x1b"}, false, {}},
      {{"\x1b"}, true, {"Esc"}},
      {{"\x1b", "x"}, false, {ch('x', "A")}},
      {{"\x1b\x1b"}, true, {"Esc", "Esc"}},
      {{"\x1b\x1bq"}, false, {"Esc", ch('q', "A")}},
      {{"\x1b["}, true, {ch('[', "A")}},
      {{"\x1bO"}, true, {ch('O', "A")}},
      {{"\x1bOx"}, false, {}},  // an SS3 sequence we do not know
      {{"\x1bO\x01"}, false, {ch('O', "A"), "CtrlA+C"}},
  });
}

// A character cut short by the flush gives one U+FFFD for all its bytes, here two. The split X10
// report yields nothing until its third byte arrives: ' ' is 32 - 32 = button 0, and each '!' is
// 33 - 32 = 1, which becomes coordinate 0.
TEST(InputDecoder, SequencesSplitAcrossReads) {
  check({
      {{"\x1b", "[", "1", ";", "5", "A"}, false, {"Up+C"}},
      {{"\x1b[1;", "5A", "b"}, false, {"Up+C", ch('b')}},
      {{"\xe2\x82", "\xac"}, false, {ch(U'€')}},
      {{"\xf0", "\x9f", "\x98", "\x80"}, false, {ch(0x1F600)}},
      {{"\xe2\x82"}, true, {ch(0xFFFD)}},  // cut short for good
      {{"\x1b[<0;1", "0;5M"}, false, {"mouse 9,4 b1"}},
      {{"\x1b[M", " !", "!"}, false, {"mouse 0,0 b1"}},
      {{"\x1b[1;5"}, true, {}},  // a partial sequence is dropped, not typed
  });
}

// Button 35 is motion (32) plus "none" (3), so it moves without dragging, and 80 is wheel up (64)
// plus Ctrl (16). Coordinate 0 is clamped rather than becoming -1. In the X10 row '#' is 35 - 32 =
// 3, a release, and '@' is 64 - 32 = 32, motion with the primary button.
TEST(InputDecoder, MouseReports) {
  check({
      {{"\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<0;11;5m"}, false,
       {"mouse 9,4 b1", "mouse 10,4 b1 drag", "mouse 10,4 b0"}},
      {{"\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<35;4;7M"}, false,
       {"mouse 0,0 b2", "mouse 0,0 b4", "mouse 3,6 b0"}},
      {{"\x1b[<64;3;4M\x1b[<65;3;4M\x1b[<66;3;4M\x1b[<67;3;4M"}, false,
       {"mouse 2,3 b100", "mouse 2,3 b200", "mouse 2,3 b400", "mouse 2,3 b800"}},
      {{"\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M\x1b[<80;1;1M"}, false,
       {"mouse 0,0 b1+S", "mouse 0,0 b1+A", "mouse 0,0 b1+C", "mouse 0,0 b100+C"}},
      {{"\x1b[<0;300;200M"}, false, {"mouse 299,199 b1"}},
      {{"\x1b[<128;1;1M\x1b[<0;1M\x1b[<0;0;0M"}, false, {"mouse 0,0 b1"}},  // extra buttons, 2 params dropped
      // X10: button, column and row as single bytes offset by 32.
      {{"\x1b[M !!\x1b[M#\"#\x1b[M`!!\x1b[M@$%"}, false,
       {"mouse 0,0 b1", "mouse 1,2 b0", "mouse 0,0 b100", "mouse 3,4 b1 drag"}},
  });
}

// A tail that could begin the end marker is held back, so "ESC [ 201" becomes text only when 'x'
// follows in place of '~'. In the last row the flush moves the held tail into the paste text, but
// the paste stays open and no event is expected.
TEST(InputDecoder, BracketedPasteIsOneEventWithTheText) {
  check({
      {{"\x1b[200~ab\r\ncd\x1b[201~x"}, false, {"paste ab\r\ncd", ch('x')}},
      // Escapes and controls inside a paste are text, never keys or commands.
      {{"\x1b[200~\x1b[A\x17\x03\t\x1b[201~"}, false, {"paste \x1b[A\x17\x03\t"}},
      // Split anywhere, the end marker included.
      {{"\x1b[200~a", "b\x1b[20", "1~x"}, false, {"paste ab", ch('x')}},
      {{"\x1b[2", "00~\xc3", "\xa9\x1b", "[201~"}, false, {"paste \xc3\xa9"}},
      {{"\x1b[200~\x1b[201", "x\x1b[201~"}, false, {"paste \x1b[201x"}},
      {{"\x1b[200~\x1b[201~"}, false, {"paste "}},
      // An escape timeout inside a paste does not end it.
      {{"\x1b[200~\x1b[20"}, true, {}},
  });
}

TEST(InputDecoder, AMegabytePasteInSmallReadsIsOneEvent) {
  std::string text;
  // Numbered lines make a lost, repeated or misplaced read change the text.
  for (int i = 0; text.size() < (1 << 20); ++i) text += "line " + std::to_string(i) + "\r";
  std::string bytes = "\x1b[200~" + text + "\x1b[201~";
  InputDecoder d;
  std::vector<Event> events;
  // The reads cut the text without regard to lines, and substr shortens the last one.
  for (std::size_t i = 0; i < bytes.size(); i += 4096) d.Feed(std::string_view(bytes).substr(i, 4096), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<PasteEvent>(events[0]).text, text);
}

// A CR LF pair counts as one line end, so it gives a single Enter. Byte 0x17 stays a character
// here, whereas typed it would be Ctrl-W.
TEST(PastedKeysAndText, LineEndsTabsAndControls) {
  std::vector<KeyEvent> want{KeyEvent::Char('a'),      KeyEvent::Of(Key::Enter), KeyEvent::Of(Key::Tab),
                             KeyEvent::Of(Key::Enter), KeyEvent::Char(0x17),    KeyEvent::Char(U'é')};
  EXPECT_EQ(PastedKeys("a\r\n\t\r\n\x17\xc3\xa9"), want);
  EXPECT_EQ(PastedText("a\r\nb\rc\nd\r"), "a\nb\nc\nd\n");
  EXPECT_EQ(PastedText("\tx"), "\tx");
}

// The end marker outside a paste is just an unknown '~' code. The 1002 bytes of the last row's
// first chunk exceed the limit of 64 and are dropped at once; the decoder then skips the
// semicolons and the final 'A', so only the Enter remains.
TEST(InputDecoder, GarbageIsSwallowed) {
  check({
      {{"\x1b[999~\x1b[?1;2c\x1b[1;5X\x1b[I\x1b[201~\x1b[>1u"}, false, {}},
      {{"\x1b[12\x01"}, false, {"CtrlA+C"}},  // a byte that cannot belong cuts the sequence
      {{"\x1b[1:2A\x1b[=5~q"}, false, {ch('q')}},
      // An endless sequence is dropped with everything up to its final byte.
      {{"\x1b[" + std::string(1000, '1'), std::string(500, ';') + "A", "\r"}, false, {"Enter"}},
  });
}

TEST(InputDecoder, PendingUntilTheSequenceEnds) {
  InputDecoder d;
  std::vector<Event> events;
  d.Feed("\x1b[1;", events);
  EXPECT_TRUE(d.Pending());
  EXPECT_TRUE(events.empty());
  // The flush drops the unfinished sequence, so the paste marker that follows is decoded from a
  // clean start.
  d.Flush(events);
  EXPECT_FALSE(d.Pending());
  d.Feed("\x1b[200~", events);
  EXPECT_TRUE(d.Pasting());
  d.Feed("\x1b[201~", events);
  EXPECT_FALSE(d.Pasting());

  // A paste that never ends is ended, and keys are keys again.
  events.clear();
  // "ESC [ 2" is held as a possible end marker, and EndPaste has to add it to the text.
  d.Feed("\x1b[200~a\x1b[2", events);
  d.EndPaste(events);
  // Inside a paste this byte would be text; coming out as Ctrl-W shows that the paste is over.
  d.Feed("\x17", events);
  std::vector<std::string> got;
  for (const auto& e : events) got.push_back(describe(e));
  std::vector<std::string> want = {"paste a\x1b[2", "CtrlW+C"};
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace zg
