// Back and Forward: the places jumps left, across windows, kept on their text as it changes,
// and a closed file opened again.
#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;
using buffer::Position;
using Jumps = AppFixture;

TEST_F(Jumps, BackAndForwardWalkThePlacesAcrossWindowsAndReopenClosedFiles) {
  write("a.txt", "one\ntwo\nthree\nfour\n");
  write("b.txt", "alpha\nbeta\n");
  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(app_->status().Message(), "No earlier place to go back to");

  app_->Open(path("a.txt"));
  view()->Buffer().SetCursor({2, 3});
  app_->jumps().RememberCursor();  // as a jump to b.txt does
  app_->Open(path("b.txt"));
  view()->Buffer().SetCursor({1, 2});
  // A line put in above the place in a.txt takes the place down with its text.
  app_->documents().Find(path("a.txt"))->Buffer().ReplaceRange({0, 0}, {0, 0}, "zero\n");

  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(title(), "a.txt *");
  EXPECT_EQ(view()->Cursor(), (Position{3, 3}));
  key(Key::Right, ModAlt);
  run();
  EXPECT_EQ(title(), "b.txt");
  EXPECT_EQ(view()->Cursor(), (Position{1, 2}));
  EXPECT_FALSE(app_->jumps().CanGoForward());

  // With b.txt's window closed, Back goes to a.txt and Forward opens b.txt again.
  app_->CloseFile();
  run();
  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(view()->Cursor(), (Position{3, 3}));
  key(Key::Right, ModAlt);
  run();
  EXPECT_EQ(title(), "b.txt");
  EXPECT_EQ(view()->Cursor(), (Position{1, 2}));
}

TEST_F(Jumps, GoToLineIsAJumpAndANewJumpForgetsWhatBackLeft) {
  write("a.txt", "1\n2\n3\n4\n5\n6\n");
  app_->Open(path("a.txt"));
  auto goTo = [&](std::u32string line) {
    key(Key::CtrlG);
    type(line);
    key(Key::Enter);
    run();
  };
  goTo(U"5");
  goTo(U"3");
  EXPECT_EQ(view()->Cursor().Line, 2);
  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(view()->Cursor().Line, 4);
  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(view()->Cursor().Line, 0);
  EXPECT_TRUE(app_->jumps().CanGoForward());
  goTo(U"6");  // from line 1: the places after it are forgotten
  EXPECT_FALSE(app_->jumps().CanGoForward());
  key(Key::Left, ModAlt);
  run();
  EXPECT_EQ(view()->Cursor().Line, 0);
  EXPECT_FALSE(app_->jumps().CanGoBack());
}

}  // namespace
}  // namespace zg::app
