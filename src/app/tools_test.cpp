// Project tools and snippets in the application: menus from the files, running tools, reloads.

#include <chrono>
#include <thread>

#include "app/test_support.hpp"
#include "gololang/colourer.hpp"
#include "tools/run.hpp"
#include "ui/list_box.hpp"
#include "ui/parameters_dialog.hpp"

namespace zg::app {
namespace {

using namespace std::chrono_literals;
using testing::AppFixture;

// "Tools" gets its first letter, which is free. "Help" finds h and e taken and falls to l, and
// "Format" passes over f, o and r to reach m. A label without letters stays as it is, and one
// whose letters are all taken loses its marks.
TEST(HotKeyLabel, AvoidsTakenLetters) {
  std::set<char32_t> taken{U'f', U'e', U's', U'r', U'c', U'o', U'w', U'n', U'a', U'g', U'h'};
  // Each label takes its letter, so later names avoid earlier ones too: "G~o~lo" finds g, o and
  // (after Help) l taken, and "Toys" finds t taken by Tools.
  std::vector<std::string> names{"Tools", "Help", "~F~ormat", "123", "G~o~lo", "Toys"};
  std::vector<std::string> got;
  for (const auto& n : names) got.push_back(hotKeyLabel(n, taken));
  EXPECT_EQ(got, (std::vector<std::string>{"~T~ools", "He~l~p", "For~m~at", "123", "Golo", "To~y~s"}));
}

class Tools : public AppFixture {
 protected:
  std::vector<std::string> menuLabels() {
    std::vector<std::string> labels;
    for (const auto& m : app_->menu().GetMenus()) labels.push_back(m->Label);
    return labels;
  }
  // An empty output leads to the output dialog, as the tests below rely on. The marks in the name
  // are gone when it is shown, so messages say "Tool".
  tools::Tool tool(std::string command, std::string output = "") {
    return {"~T~ool", std::move(command), std::move(output), "Golo"};
  }
};

// Two tools name the Tools menu and one names Build, so two menus appear, in the order of first
// mention and just before Help.
TEST_F(Tools, ExtraMenusFollowTheToolsFile) {
  write(".zarvo-golo/tools.toml",
        "[[tool]]\nname = \"a\"\ncommand = \"true\"\nmenu = \"Tools\"\n"
        "[[tool]]\nname = \"b\"\ncommand = \"true\"\nmenu = \"Build\"\n"
        "[[tool]]\nname = \"c\"\ncommand = \"true\"\nmenu = \"Tools\"\n");
  app_->reloadChangedFiles();
  auto labels = menuLabels();
  // Guards the end() - 3 below, which would be undefined on a shorter list.
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()),
            (std::vector<std::string>{"~T~ools", "~B~uild", "~H~elp"}));
  std::filesystem::remove(path(".zarvo-golo/tools.toml"));
  app_->reloadChangedFiles();
  // Without the file both extra menus are gone, and the profile's own menu stands next to Help.
  EXPECT_EQ(menuLabels().back(), "~H~elp");
  EXPECT_EQ(menuLabels()[menuLabels().size() - 2], "~G~olo");
}

TEST_F(Tools, ANewToolsFileBringsItsMenusAtOnce) {
  app_->CreateTools();
  EXPECT_EQ(title(), "tools.toml");
  auto labels = menuLabels();
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[labels.size() - 2], "~T~ools");
}

// The second word goes to standard error, so the test also shows that both streams are captured.
TEST_F(Tools, CapturedOutputEndsWithTheExitCode) {
  app_->tools().Run(tool("echo one; echo two >&2; exit 3"));
  // The command runs in the background, so the loop is turned until the title carries the exit
  // code.
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— exit 3"); })) << modalTitle();
  EXPECT_TRUE(screenHas("one"));
  EXPECT_TRUE(screenHas("two"));
  key(Key::Enter);  // Close
  run();
  EXPECT_EQ(app_->modalCount(), 0u);

  app_->tools().Run(tool("true"));
  // An exit code of 0 is shown as "ok", and a command that prints nothing gets a line saying so.
  ASSERT_TRUE(turnUntil([&] { return modalTitle() == "true — ok"; })) << modalTitle();
  EXPECT_TRUE(screenHas("(no output)"));
}

// Output that never ends: the dialog follows its last lines with the dropped ones counted, the
// loop comes to rest between looks, and Esc closes the dialog and stops the command.
TEST_F(Tools, AFloodKeepsItsLastLinesAndEscStopsIt) {
  app_->tools().Run(tool("yes zgflood"));
  auto dialog = app_->topModal();
  ASSERT_TRUE(dialog);
  auto list = std::dynamic_pointer_cast<ui::ListBox>(dialog->Controls()[0]);
  ASSERT_TRUE(list);
  ASSERT_TRUE(turnUntil([&] { return list->Items().size() > tools::maxLines; }));
  EXPECT_TRUE(list->Items().front().starts_with("… ")) << list->Items().front();
  EXPECT_EQ(list->Selected(), static_cast<int>(list->Items().size()) - 1);
  EXPECT_EQ(list->SelectedItem(), "zgflood");
  key(Key::Esc);
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
}

TEST_F(Tools, EditorOutputOpensAWindowTitledWithTheCommand) {
  // The shell receives a backslash and an n, and printf turns them into line breaks. The window
  // title keeps the command as written, with the backslashes.
  app_->tools().Run(tool("printf 'a\\nb\\n'", "editor"));
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— ok"); }));
  key(Key::Enter);
  run();
  ASSERT_TRUE(view());
  EXPECT_EQ(title(), "printf 'a\\nb\\n'");
  // The final line break that printf wrote is not in the buffer's text.
  EXPECT_EQ(view()->Buffer().Text(), "a\nb");
}

TEST_F(Tools, ValuesAreRememberedAndTooManyDoNotRun) {
  tools::Tool t = tool("echo {{first}} {{second}}");
  app_->tools().Run(t);
  auto dialog = std::dynamic_pointer_cast<ui::ParametersDialog>(app_->topModal());
  ASSERT_TRUE(dialog);
  // Control 1 is the input for the first placeholder. The second is left empty on purpose, to show
  // what an empty value becomes.
  std::dynamic_pointer_cast<ui::InputLine>(dialog->Controls()[1])->SetText("it's");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— ok"); }));
  // Values are quoted for the shell: the apostrophe closes the quotes, is added escaped, and opens
  // them again. The empty value still takes its place as ''.
  EXPECT_EQ(modalTitle(), "echo 'it'\\''s' '' — ok");
  key(Key::Enter);
  run();
  app_->tools().Run(t);  // asked again: the earlier value is there
  dialog = std::dynamic_pointer_cast<ui::ParametersDialog>(app_->topModal());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Values().at("first"), "it's");
  // Leaves the dialog without running the tool a second time.
  key(Key::Esc);
  run();

  std::string many = "echo";
  // Makes v0 to v12, one more than fits, so a message titled with the default menu's name comes up
  // instead of the values dialog.
  for (int i = 0; i < 13; ++i) many += " {{v" + std::to_string(i) + "}}";
  app_->tools().Run(tool(many));  // 30 rows fit 12
  run();
  EXPECT_EQ(modalTitle(), "Golo");
  EXPECT_TRUE(screenHas("Tool asks for 13 values, and only 12 fit"));
}

TEST_F(Tools, FinishedToolReloadsCleanFilesAndLeavesModifiedOnes) {
  write("clean.golo", "old\n");
  write("dirty.golo", "old\n");
  app_->Open(path("clean.golo"));
  app_->Open(path("dirty.golo"));
  // The text goes into dirty.golo, which was opened last, so that buffer is the modified one.
  type(U"mine ");
  run();
  app_->tools().Run(tool("printf 'new\\n' > clean.golo; printf 'new\\n' > dirty.golo"));
  ASSERT_TRUE(turnUntil([&] { return modalTitle().ends_with("— ok"); }));
  key(Key::Enter);
  run();
  // The watcher may have reloaded the clean file while the tool ran; either way it shows the new
  // text, and the modified one keeps the user's.
  EXPECT_TRUE(app_->status().Message().ends_with("; 1 file with unsaved changes left alone"))
      << app_->status().Message();
  // The tool wrote "new" to this file too, but the unsaved text is still in the buffer.
  EXPECT_EQ(view()->Buffer().Text(), "mine old\n");
  // Switches to the other window, which holds clean.golo.
  key(Key::F6);
  run();
  EXPECT_EQ(view()->Buffer().Text(), "new\n");
}

TEST_F(Tools, SnippetsMenuOffersWhatFitsTheFileAndInsertsIndented) {
  gololang::Register();
  write(".zarvo-golo/snippets.toml",
        "[[snippet]]\nname = \"block\"\ngroup = \"Golo\"\nlanguages = [\"golo\"]\nbody = \"if x {\\n  y\\n}\"\n"
        "[[snippet]]\nname = \"md\"\nlanguages = [\"markdown\"]\nbody = \"# t\"\n");
  app_->reloadChangedFiles();  // what the file watcher does within a second
  write("a.golo", "    \n");
  app_->Open(path("a.golo"));
  view()->Buffer().SetCursor({0, 4});
  altKey(U'n');  // Snippets
  run();
  EXPECT_TRUE(screenHas("Golo"));
  EXPECT_FALSE(screenHas(" General"));  // the markdown-only snippet is not offered here
  key(Key::Enter);                        // the Golo submenu
  key(Key::Enter);                        // "block"
  run();
  EXPECT_EQ(view()->Buffer().Text(), "    if x {\n      y\n    }\n");
  EXPECT_EQ(app_->status().Message(), "Snippet inserted");
}

}  // namespace
}  // namespace zg::app
