// The last desktop: the editor windows of the last exit opened again, where they were, with
// their cursors and scroll positions, and the state file read back whatever it holds.

#include "app/desktop_state.hpp"

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

// Three things are held to: a round trip gives equal windows, another project's name gives none,
// and malformed text gives none without throwing.
TEST(DesktopFile, ReadsBackWhatWasWrittenAndNothingElse) {
  std::vector<WindowState> windows = {
      {"/p/a.golo", {2, 3, 40, 20}, false, {2, 3, 40, 20}, {7, 4}, 2, 0},
      {"/p/b c.golo", {0, 1, 100, 28}, true, {5, 5, 30, 10}, {0, 0}, 0, 9},
  };
  EXPECT_EQ(ParseDesktop("/p", FormatDesktop("/p", windows)), windows);
  EXPECT_TRUE(ParseDesktop("/other", FormatDesktop("/p", windows)).empty());

  // The first three are no usable state file; each of the others has one window with a single
  // fault, so a failure points to one check. 1e9 is a floating-point number in JSON and fails the
  // integer test before its size matters.
  const char* garbage[] = {
      "",
      "[]",
      R"({"project": "/p", "windows": {}})",
      R"({"project": "/p", "windows": [{"path": "relative", "bounds": [0, 0, 10, 10]}]})",
      R"({"project": "/p", "windows": [{"path": "/p/a", "bounds": [0, 0, -1, 10]}]})",
      R"({"project": "/p", "windows": [{"path": "/p/a", "bounds": [0, 0, 10]}]})",
      R"({"project": "/p", "windows": [{"path": "/p/a", "bounds": [0, 0, 1e9, 10]}]})",
      R"({"project": "/p", "windows": [{"path": "/p/a"}]})",
  };
  for (const char* text : garbage) EXPECT_TRUE(ParseDesktop("/p", text).empty()) << text;
  // What does not make sense of a window that does is left at its start.
  auto odd = ParseDesktop("/p", R"({"project": "/p", "windows": [{"path": "/p/a", "bounds": [1, 2, 30, 10],
                                    "line": -4, "top": "x", "left": 3, "maximized": 1}]})");
  ASSERT_EQ(odd.size(), 1u);
  // Line -4 and top "x" both become 0, left 3 is kept, the number 1 does not count as maximised,
  // and the missing restore rectangle is a copy of the bounds.
  EXPECT_EQ(odd[0], (WindowState{"/p/a", {1, 2, 30, 10}, false, {1, 2, 30, 10}, {0, 0}, 0, 3}));
}

class LastDesktop : public AppFixture {
 protected:
  // What is compared before and after the restart. The title stands in for the path, so the files
  // in a test need different names.
  struct shown {
    std::string title;
    ui::Rect bounds;
    bool maximized;
    buffer::Position cursor;
    int top;
    bool operator==(const shown&) const = default;
    // Lets a failed comparison print the windows in readable form instead of as raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const shown& s) {
      return out << s.title << " at " << s.bounds.X << "," << s.bounds.Y << " " << s.bounds.W << "x" << s.bounds.H
                 << (s.maximized ? " maximised" : "") << ", cursor " << s.cursor.Line << ":" << s.cursor.Col
                 << ", top " << s.top;
    }
  };
  std::vector<shown> windows() {
    std::vector<shown> out;
    for (const auto& w : app_->desktop().Windows()) {
      auto* pane = dynamic_cast<EditorPane*>(app_->paneOf(*w));
      if (!pane) continue;
      out.push_back({w->Title(), w->Bounds(), w->Maximized(), pane->View().Cursor(), pane->View().Top()});
    }
    return out;
  }
  // Both apps use the same screen and folder, so the first has to be destroyed, and its state file
  // written, before the second is built.
  void restart() {
    app_.reset();  // writes what it was given on the way out
    app_ = std::make_unique<App>(*screen_, "zarvo-classic", testing::TestProfile(), dir_);
  }
};

// Covers three windows: one with its own bounds and scroll position, a second one on the same file
// with another cursor, and a maximised one on another file, which is in front.
TEST_F(LastDesktop, TheWindowsOfTheLastExitOpenAgainAsTheyWere) {
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += fmt::format("line {}\n", i);
  write("a.golo", lines);
  write("b.golo", lines);
  run();  // the desktop laid out, to maximise in
  app_->Open(path("a.golo"));
  app_->desktop().Active()->SetBounds({4, 3, 50, 15});
  view()->Buffer().SetCursor({40, 3});
  view()->ScrollTo(35);
  type(U"x");  // left modified: saved by the question on the way out, which closes it
  run();
  app_->NewWindowOnFile();
  app_->desktop().Active()->SetBounds({30, 5, 40, 12});
  view()->Buffer().SetCursor({80, 0});
  app_->Open(path("b.golo"));
  app_->desktop().ToggleMaximize(*app_->desktop().Active());
  view()->Buffer().SetCursor({60, 2});
  run();
  // Taken before Quit, because the exit closes windows and the list would no longer be whole.
  auto before = windows();
  // The edit marks both windows on a.golo as modified. Saving on the way out removes the mark, so
  // it is taken off the expected titles too.
  for (auto& w : before) w.title = w.title == "a.golo *" ? "a.golo" : w.title;
  app_->Quit();
  run();
  ASSERT_EQ(modalTitle(), "Exit");
  altKey(U'y');
  run();
  ASSERT_TRUE(app_->quitting());

  restart();
  ASSERT_TRUE(app_->desktopState().Restore());
  run();
  EXPECT_EQ(windows(), before);
  EXPECT_EQ(view()->Buffer().Path(), path("b.golo")) << "the one in front is in front again";
  EXPECT_NE(read("a.golo").find("\nlinxe 40\n"), std::string::npos) << "saved on the way out";
}

// The file is removed between the exit and Restore, so its entry is still in the state file but
// fails the regular file test. With no other entry, Restore must give false and leave the desktop
// empty.
TEST_F(LastDesktop, FilesGoneSinceAreLeftOutAndNothingLeftMeansNothingRestored) {
  write("a.golo", "a\n");
  app_->Open(path("a.golo"));
  app_->Quit();
  restart();
  std::filesystem::remove(path("a.golo"));
  EXPECT_FALSE(app_->desktopState().Restore());
  EXPECT_EQ(app_->desktop().Count(), 0);
}

}  // namespace
}  // namespace zg::app
