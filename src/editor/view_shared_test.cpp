// Two views on one buffer, as two windows on one file.
#include <gtest/gtest.h>

#include "editor/test_support.hpp"

namespace zg::editor {
namespace {

using namespace testing;
using buffer::Position;

TEST(SharedBuffer, TypingInOneViewShowsInTheOtherAndEachKeepsItsCursor) {
  auto buf = std::make_shared<buffer::Buffer>(BufferOf("alpha\nbeta\ngamma"));
  auto clipboard = std::make_shared<Clipboard>();
  View left(buf, clipboard), right(buf, clipboard);
  left.SetBounds({0, 0, 20, 5});
  right.SetBounds({20, 0, 20, 5});
  right.Buffer().SetCursor({2, 5});
  right.HandleKey(Press(Key::Right, ModShift));  // nothing to select at the end: stays empty
  left.Buffer().SetCursor({0, 0});
  for (char32_t c : std::u32string(U"x\n")) left.HandleKey(c == '\n' ? Press(Key::Enter) : Type(c));

  // The right view's cursor moved down with its line; the left one is where it typed.
  EXPECT_EQ(left.Cursor(), (Position{1, 0}));
  EXPECT_EQ(right.Cursor(), (Position{3, 5}));
  MemoryScreen screen(40, 5);
  DrawOn(screen, left);
  DrawOn(screen, right);
  EXPECT_EQ(screen.RowText(0, 2, 5), "x    ");
  EXPECT_EQ(screen.RowText(0, 22, 5), "x    ");
  EXPECT_EQ(screen.RowText(3, 22, 5), "gamma");

  // A selection belongs to its view.
  right.HandleKey(Press(Key::Home, ModShift));
  EXPECT_EQ(right.SelectedText(), "gamma");
  EXPECT_FALSE(left.Selection());
  EXPECT_EQ(left.CursorStatus(), "2:1");
  EXPECT_EQ(right.CursorStatus(), "4:1");

  // Undo in either view takes back the other's typing too: the history is the file's.
  EXPECT_TRUE(right.Undo());
  EXPECT_EQ(buf->Text(), "xalpha\nbeta\ngamma");
}

TEST(SharedBuffer, AViewThatGoesTakesItsCaretAlong) {
  auto buf = std::make_shared<buffer::Buffer>(BufferOf("abc"));
  View keep(buf, nullptr);
  keep.Buffer().SetCursor({0, 2});
  {
    View gone(buf, nullptr);
    gone.Buffer().SetCursor({0, 1});
    gone.HandleKey(Type('z'));
  }
  EXPECT_EQ(keep.Cursor(), (Position{0, 3}));
  keep.HandleKey(Type('!'));
  EXPECT_EQ(buf->Text(), "azb!c");
}

}  // namespace
}  // namespace zg::editor
