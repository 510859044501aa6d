// Search, go to line, view commands and the project settings file.

#include <map>
#include <tuple>

#include "app/commands.hpp"
#include "app/test_support.hpp"
#include "platform/unicode.hpp"
#include "ui/draw.hpp"
#include "ui/find_dialog.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

// Adds a search helper and a selection reader to the shared application fixture; both work on the
// active view, so a test opens a file first.
class Commands : public AppFixture {
 protected:
  // Goes through the real dialog: opens it, sets the needle directly and presses Enter. A failed
  // ASSERT here leaves only this helper, not the test that called it.
  void find(const std::string& needle) {
    app_->Find();
    auto dialog = std::dynamic_pointer_cast<ui::FindDialog>(app_->topModal());
    ASSERT_TRUE(dialog);
    dialog->NeedleInput()->SetText(needle);
    key(Key::Enter);
    run();
  }
  std::optional<buffer::Range> selection() { return view()->Buffer().Selection(); }
};

TEST_F(Commands, FindWrapsAndFindNextSkipsTheMatchAtTheCursor) {
  write("f.golo", "alpha\nbeta alpha\ngamma\n");
  app_->Open(path("f.golo"));
  view()->Buffer().SetCursor({2, 0});
  find("alpha");
  EXPECT_EQ(selection(), (buffer::Range{{0, 0}, {0, 5}})) << "wrapped round to the top";
  EXPECT_EQ(view()->Buffer().Cursor(), (buffer::Position{0, 5}));
  // A search that accepted a match at the cursor would select 1:5 to 1:10 here; passing over it
  // leads round to 0:0 again.
  view()->Buffer().SetCursor({1, 5});  // at the start of the second match
  key(Key::F7);
  run();
  EXPECT_EQ(selection(), (buffer::Range{{0, 0}, {0, 5}})) << "the match at the cursor is passed over";
  find("nowhere");
  EXPECT_EQ(app_->status().Message(), "\"nowhere\" not found");
  EXPECT_EQ(selection(), (buffer::Range{{0, 0}, {0, 5}})) << "a miss leaves the selection";
}

// After a search has selected a match the cursor stands at its end; the backward search starts
// at the selection's start, so each Shift-F7 steps back one match, wrapping past the first.
TEST_F(Commands, FindPreviousStepsBackFromTheSelectedMatch) {
  write("f.golo", "helper\nx helper\nhelper y helper\n");
  app_->Open(path("f.golo"));
  view()->Buffer().SetCursor({1, 0});
  find("helper");
  ASSERT_EQ(selection(), (buffer::Range{{1, 2}, {1, 8}}));
  buffer::Range expected[] = {{{0, 0}, {0, 6}}, {{2, 9}, {2, 15}}, {{2, 0}, {2, 6}}, {{1, 2}, {1, 8}}};
  for (const auto& want : expected) {
    key(Key::F7, ModShift);
    run();
    EXPECT_EQ(selection(), want);
    EXPECT_EQ(view()->Buffer().Cursor(), want.End);
  }
}

// Help ▸ All keys lists every key of the command table and the windows' own in a box that
// scrolls.
TEST_F(Commands, HelpAllKeysListsEveryKey) {
  altKey(U'h');
  type(U"l");
  run();
  ASSERT_EQ(modalTitle(), "All keys");
  auto list = std::dynamic_pointer_cast<ui::ListBox>(app_->topModal()->Controls()[0]);
  ASSERT_TRUE(list);
  const auto& lines = list->Items();
  auto has = [&](const std::string& keys, const std::string& help) {
    return std::ranges::any_of(lines, [&](const std::string& l) {
      return l.starts_with("  " + keys + " ") && l.ends_with(" " + help);
    });
  };
  for (const auto& c : app::Commands()) {
    if (*c.keyText) EXPECT_TRUE(has(c.keyText, c.help)) << c.keyText;
  }
  EXPECT_TRUE(has("Alt-1…9", "bring the window with that number to the front"));
  EXPECT_TRUE(has("Ctrl-Home", "move to the start of the text"));
  EXPECT_TRUE(has("Alt-Enter", "start a new line in the prompt"));
  EXPECT_GT(static_cast<int>(lines.size()), list->Bounds().H) << "more than the box shows at once";
  key(Key::End);
  run();
  EXPECT_EQ(list->Selected(), static_cast<int>(lines.size()) - 1);
  EXPECT_TRUE(screenHas(lines.back().substr(0, 40)));
}

TEST_F(Commands, GoToLineReadsATrimmedPositiveNumber) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\n";
  write("g.golo", text);
  app_->Open(path("g.golo"));
  struct Case {
    std::string typed;
    int line;
    std::string message;
  } cases[] = {{"  12 ", 11, ""}, {"0", 11, "Not a line number"}, {"-3", 11, "Not a line number"},
               {"x", 11, "Not a line number"}, {"999", 29, ""}};
  for (const auto& c : cases) {
    // Clears the previous case's message; otherwise the error for x could still be showing when
    // 999 expects none.
    app_->status().SetMessage("");
    app_->GoToLine();
    auto dialog = app_->topModal();
    ASSERT_TRUE(dialog);
    // Relies on the input being the dialog's second control; if that order changes, the cast gives
    // null and the ASSERT stops the test.
    auto input = std::dynamic_pointer_cast<ui::InputLine>(dialog->Controls()[1]);
    ASSERT_TRUE(input);
    input->SetText(c.typed);
    key(Key::Enter);
    run();
    EXPECT_EQ(view()->Buffer().Cursor().Line, c.line) << c.typed;
    EXPECT_EQ(app_->status().Message(), c.message) << c.typed;
  }
}

TEST_F(Commands, ProjectSettingsAreCreatedAppliedAndRememberTheTheme) {
  EXPECT_FALSE(app_->HasProjectSettings());
  app_->CreateProjectSettings();
  std::string settingsFile = path(".zarvo-golo/settings.toml");
  EXPECT_EQ(app_->status().Message(), "Created .zarvo-golo/settings.toml");
  EXPECT_EQ(read(".zarvo-golo/settings.toml"),
            "[editor]\ntheme = \"zarvo-classic\"\nautosave = true\nautosave_delay = \"2s\"\n");
  EXPECT_EQ(title(), "settings.toml");
  // The new file already says autosave = true, yet creating and opening it must not switch
  // autosave on.
  EXPECT_FALSE(app_->autosave().Enabled()) << "takes effect when saved";

  // Saving the file re-applies it.
  view()->Buffer().SetText("[editor]\ntheme = \"zarvo-classic\" # the look\nautosave = true\nautosave_delay = \"1m\"\n");
  key(Key::F2);
  run();
  EXPECT_EQ(app_->status().Message(), "Applied .zarvo-golo/settings.toml — autosave on (1m0s)");
  EXPECT_TRUE(app_->autosave().Enabled());

  // Picking a theme rewrites the key in place, comment kept.
  app_->rememberTheme("cobalt");
  // Reads the file on disk, not the open view, to check that only the theme value changed and the
  // other keys stayed as saved.
  EXPECT_EQ(read(".zarvo-golo/settings.toml"),
            "[editor]\ntheme = \"cobalt\" # the look\nautosave = true\nautosave_delay = \"1m\"\n");

  // A broken file is reported and changes nothing.
  view()->Buffer().SetText("[editor]\nautosave_delay = \"0s\"\n");
  key(Key::F2);
  run();
  // rfind with position 0 tests for a prefix, so the reason that follows may be worded freely.
  EXPECT_EQ(app_->status().Message().rfind("Saved, but not applied: ", 0), 0u) << app_->status().Message();
  // Still on from the earlier valid save, which shows that the rejected file did not reset it.
  EXPECT_TRUE(app_->autosave().Enabled());

  // Creating again opens the existing file instead.
  app_->CreateProjectSettings();
  EXPECT_EQ(app_->status().Message(), "Already there: .zarvo-golo/settings.toml");
}

TEST_F(Commands, AThemeThatCannotBeRememberedSaysSo) {
  app_->CreateProjectSettings();
  // With the folder gone there is no settings file in which the chosen theme could be recorded.
  std::filesystem::remove_all(path(".zarvo-golo"));
  app_->ChooseTheme();
  key(Key::Down);
  key(Key::Enter);
  run();
  EXPECT_NE(app_->themeName(), "zarvo-classic") << "the theme still applies for the session";
  EXPECT_EQ(app_->status().Message().rfind("Theme set for this session only: ", 0), 0u) << app_->status().Message();
}

TEST_F(Commands, EveryMenuGivesEachItemItsOwnHotLetter) {
  for (const auto& menu : app_->menu().GetMenus()) {
    // Runs before the items are read, in case opening the menu changes them.
    if (menu->OnOpen) menu->OnOpen();
    std::set<char32_t> seen;
    for (const auto& item : menu->Items) {
      auto hot = ui::SplitHotKey(item->Label);
      if (hot.index < 0) continue;
      // The insertion fails when the letter is already in the set. Lowering it first makes labels
      // that differ only in the case of their hot letter clash too.
      EXPECT_TRUE(seen.insert(unicode::ToLower(hot.rune)).second) << menu->Label << ": " << item->Label;
    }
  }
}

TEST_F(Commands, OpeningMissingProjectSettingsExplains) {
  app_->OpenProjectSettings();
  run();
  EXPECT_EQ(modalTitle(), "Project settings");
  // The message box wraps its lines at blanks to its width, losing nothing.
  EXPECT_TRUE(screenHas("This project has no"));
  // Checked in pieces because the wrapped message is spread over several screen rows.
  EXPECT_TRUE(screenHas(".zarvo-golo/settings.toml yet."));
  EXPECT_TRUE(screenHas("Options ▸ Create project settings makes"));
  EXPECT_TRUE(screenHas("one."));
}

TEST_F(Commands, EditMenuRunsTheActiveViewsOperations) {
  write("e.golo", "abc\n");
  app_->Open(path("e.golo"));
  // Shift-End selects abc from the start of the line, giving Copy something to take.
  key(Key::End, ModShift);
  run();
  // Edit ▸ Copy, then Edit ▸ Paste at the end of the line.
  altKey(U'e');
  type(U"c");
  // Moves past abc so that the paste is appended, giving abcabc.
  key(Key::End);
  altKey(U'e');
  type(U"p");
  run();
  EXPECT_EQ(view()->Buffer().Line(0), "abcabc");
  app_->ToggleLineNumbers();
  EXPECT_FALSE(view()->LineNumbers());
}

}  // namespace
}  // namespace zg::app

namespace zg::app {
namespace {

// Two commands on one key: only one of them could ever run. Commands that share a key on
// purpose (F5 starts or continues) name the key without binding it twice.
TEST(CommandTable, EveryGlobalKeyRunsOneCommand) {
  std::map<std::tuple<Key, char32_t, std::uint8_t>, const char*> seen;
  for (const auto& c : zg::app::Commands()) {
    if (!c.key) continue;
    auto [it, fresh] = seen.emplace(std::tuple{c.key->key, c.key->ch, c.key->mods}, c.keyText);
    EXPECT_TRUE(fresh) << c.keyText << " runs two commands";
  }
}

}  // namespace
}  // namespace zg::app
