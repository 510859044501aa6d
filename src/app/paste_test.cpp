// Pastes into each kind of window: text into an editor as it is, in one change.

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using Pastes = testing::AppFixture;

TEST_F(Pastes, IntoAnEditorTheTextGoesInAsItIsAndOneUndoTakesItBack) {
  write("a.golo", "    func() {\n    x\n");
  app_->Open(path("a.golo"));
  key(Key::End);
  run();
  // Line ends as a terminal sends them; tabs and indentation exactly as pasted.
  screen_->PostEvent(PasteEvent{"\r\tif y {\r\t\tz()\r\t}"});
  run();
  EXPECT_EQ(view()->Buffer().Text(), "    func() {\n\tif y {\n\t\tz()\n\t}\n    x\n");
  EXPECT_EQ(view()->Buffer().Cursor(), (buffer::Position{3, 2}));
  EXPECT_EQ(title(), "a.golo *");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "    func() {\n    x\n");
}

TEST_F(Pastes, OverASelectionOneUndoBringsTheSelectionBack) {
  write("a.golo", "one two\n");
  app_->Open(path("a.golo"));
  key(Key::Right, ModShift);
  key(Key::Right, ModShift);
  key(Key::Right, ModShift);
  screen_->PostEvent(PasteEvent{"1\n2"});
  run();
  EXPECT_EQ(view()->Buffer().Text(), "1\n2 two\n");
  key(Key::CtrlZ);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "one two\n");
}

TEST_F(Pastes, AKeyTypedAfterAPasteLandsAfterIt) {
  app_->NewFile();
  screen_->PostEvent(PasteEvent{std::string(100000, 'p')});
  type(U"k");
  run();
  std::string text = view()->Buffer().Text();
  ASSERT_EQ(text.size(), 100001u);
  EXPECT_EQ(text.back(), 'k');
}

}  // namespace
}  // namespace zg::app
