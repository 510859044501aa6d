// The code intelligence features against a real language server: Debian's gopls, started the
// way the editor starts its server (a golo wrapper first on PATH that runs gopls when called as
// "golo lsp"), on a small Go module the test makes. Under CI=true a missing gopls fails.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <list>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "editor_with_server.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"
#include "platform/unicode.hpp"
#include "ui/input_line.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

const char* const areaGo =
    "package shapes\n"
    "\n"
    "import (\n"
    "\t\"fmt\"\n"
    "\t\"os\"\n"
    ")\n"
    "\n"
    "func Area(w, h int) int {\n"
    "\treturn w * h\n"
    "}\n"
    "\n"
    "func Show() {\n"
    "\tfmt.Println(Area(2, 3))\n"
    "}\n";

// The test never opens this file in the editor, so the rename has to reach its two calls of Area
// through the disk.
const char* const callsGo =
    "package shapes\n"
    "\n"
    "func Twice() int {\n"
    "\treturn Area(1, 2) + Area(3, 4)\n"
    "}\n";

const char* const messyGo =
    "package shapes\n"
    "\n"
    "func   Messy( ) int {\n"
    "return 1\n"
    "        }\n";

class WithGopls : public ::testing::Test {
 protected:
  // FAIL, GTEST_SKIP and the ASSERT macros return from here at once, yet TearDown still runs, so
  // it has to cope with a fixture that is half built.
  void SetUp() override {
    if (!LookPath("gopls") || !LookPath("go")) {
      std::string why = "gopls and go are not installed: run scripts/install-test-deps.sh";
      if (GetEnv("CI") == "true") FAIL() << why;
      GTEST_SKIP() << why;
    }
    dir_ = CanonicalPath(tmp_.Path());
    module_ = dir_ + "/shapes";
    ASSERT_TRUE(MakeDirs(dir_ + "/bin"));
    ASSERT_TRUE(MakeDirs(module_));
    std::string golo = dir_ + "/bin/golo";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before it is made executable and run. Its exec puts gopls in the shell's place, which leaves
    // no extra process between editor and server.
    std::ofstream(golo) << "#!/bin/sh\n[ \"$1\" = lsp ] || exit 2\nshift\nexec gopls \"$@\"\n";
    ::chmod(golo.c_str(), 0755);
    env_.emplace_back("PATH", (dir_ + "/bin:" + GetEnv("PATH")).c_str());
    // Everything the go command keeps lives in the test's folder, and nothing is fetched.
    for (auto [name, value] : {std::pair{"GOCACHE", "/cache"}, {"GOPATH", "/gopath"}, {"GOMODCACHE", "/gopath/mod"}}) {
      env_.emplace_back(name, (dir_ + value).c_str());
    }
    for (auto [name, value] : {std::pair{"GOPROXY", "off"}, {"GOSUMDB", "off"}, {"GOFLAGS", "-mod=mod"},
                               {"GO111MODULE", "on"}, {"GOTOOLCHAIN", "local"}, {"GOTELEMETRY", "off"}}) {
      env_.emplace_back(name, value);
    }
    write("go.mod", "module example.com/shapes\n\ngo 1.19\n");
    write("area.go", areaGo);
    write("calls.go", callsGo);
    write("messy.go", messyGo);
    // Saved just before the change of folder. While old_ is empty, TearDown knows there is nothing
    // to go back to.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(module_);

    editor_ = std::make_unique<zg::testing::EditorWithServer>(module_, module_ + "/area.go", 120, 40);
    screen_ = editor_->screen.get();
    app_ = editor_->app.get();
    ASSERT_TRUE(editor_->Ready()) << app_->language().Session().Status();
  }
  // The editor goes first, while the module, the environment and the working folder it was started
  // with are still in place. From then on screen_ and app_ dangle, since editor_ owns what they
  // point to.
  void TearDown() override {
    editor_.reset();
    if (!old_.empty()) std::filesystem::current_path(old_);
  }

  // ASSERT_TRUE returns from the function it stands in without a value, so this helper must stay
  // void, and a failure here does not by itself stop the caller.
  void write(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteFileAtomic(module_ + "/" + name, text)); }
  template <class Pred>
  bool turnUntil(Pred pred) {
    return editor_->TurnUntil(pred);
  }
  editor::View& view() { return *app_->activeView(); }
  std::string line(int i) { return view().Buffer().Line(i); }
  void key(Key k, std::uint8_t mods = ModNone) { screen_->InjectKey(KeyEvent::Of(k, mods)); }
  std::string modalTitle() { return app_->topModal() ? app_->topModal()->Title() : ""; }
  // Finds the first control of the wanted type in the dialog on top, or null if it has none. The
  // dialog must already be up, because topModal() is not checked; callers wait on modalTitle()
  // first.
  template <class Control>
  std::shared_ptr<Control> control() {
    for (const auto& c : app_->topModal()->Controls()) {
      if (auto found = std::dynamic_pointer_cast<Control>(c)) return found;
    }
    return nullptr;
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the environment
  // and the editor that use it.
  zg::testing::TempDir tmp_{"gopls"};
  std::string dir_, module_;
  std::list<zg::testing::ScopedEnv> env_;
  std::filesystem::path old_;
  std::unique_ptr<zg::testing::EditorWithServer> editor_;
  MemoryScreen* screen_ = nullptr;
  App* app_ = nullptr;
};

// The stages share one buffer and build on each other: the rename counts on the import being gone,
// and it also meets the call typed for signature help.
TEST_F(WithGopls, QuickFixSignatureHelpRenameAndFormat) {
  // The unused import: gopls reports it, and offers what removes it.
  ASSERT_TRUE(turnUntil([&] { return !app_->activeDocument()->Diagnostics().empty(); }));
  view().Buffer().SetCursor({4, 2});
  key(Key::CtrlQ, ModAlt);
  ASSERT_TRUE(turnUntil([&] { return modalTitle().starts_with("Quick fix"); })) << app_->status().Message();
  auto actions = control<ui::ListBox>();
  ASSERT_TRUE(actions);
  int chosen = -1;
  // Picks by a word in the title, ignoring case, and keeps the first match; chosen stays -1 if
  // nothing offered mentions an import.
  for (std::size_t i = 0; i < actions->Items().size(); ++i) {
    std::string title = unicode::ToLower(std::string_view(actions->Items()[i]));
    if (chosen < 0 && title.find("import") != std::string::npos) chosen = static_cast<int>(i);
  }
  ASSERT_GE(chosen, 0) << "offered: " << ::testing::PrintToString(actions->Items());
  std::cout << "gopls offers for the unused import: " << actions->Items()[static_cast<std::size_t>(chosen)] << "\n";
  actions->Select(chosen);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return view().Buffer().Text().find("\"os\"") == std::string::npos; }))
      << app_->status().Message();
  EXPECT_NE(view().Buffer().Text().find("\"fmt\""), std::string::npos);

  // Signature help inside a call typed into Show.
  int show = 0;
  while (line(show) != "\tfmt.Println(Area(2, 3))") ++show;
  view().Buffer().SetCursor({show, view().Buffer().LineLen(show)});
  key(Key::Enter);
  screen_->InjectText(U"Area(");
  auto& box = app_->signatures().Box();
  auto active = [&] {
    const auto& l = box.Line();
    // A negative From means no parameter is marked. Cast to size_t it would become a huge offset,
    // and substr would throw.
    if (l.From < 0) return std::string();
    return unicode::Encode(l.Text.substr(static_cast<std::size_t>(l.From), static_cast<std::size_t>(l.To - l.From)));
  };
  ASSERT_TRUE(turnUntil([&] { return box.Visible(); })) << app_->status().Message();
  std::string label = unicode::Encode(box.Line().Text);
  EXPECT_TRUE(label.starts_with("Area(")) << label;
  EXPECT_NE(active().find('w'), std::string::npos) << label << " / " << active();
  screen_->InjectText(U"1, ");
  // The first parameter, w int, contains no h, so this wait cannot end before the mark has moved
  // on to the second.
  ASSERT_TRUE(turnUntil([&] { return active().find('h') != std::string::npos; })) << label << " / " << active();
  screen_->InjectText(U"2)");
  ASSERT_TRUE(app_->Run());
  EXPECT_FALSE(box.Visible());

  // Rename Area, used in two files: the open one changes in memory, the other on disk.
  view().Buffer().SetCursor({6, 6});
  ASSERT_EQ(line(6), "func Area(w, h int) int {");
  key(Key::F6, ModShift);
  ASSERT_TRUE(turnUntil([&] { return modalTitle() == "Rename symbol"; })) << app_->status().Message();
  EXPECT_EQ(control<ui::InputLine>()->Text(), "Area");
  control<ui::InputLine>()->SetText("Surface");
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return modalTitle().starts_with("Rename to Surface"); })) << app_->status().Message();
  auto preview = control<ui::ListBox>()->Items();
  // Preview rows count lines from 1 and drop the indentation, and both calls on the line share one
  // row.
  EXPECT_NE(std::find(preview.begin(), preview.end(), "calls.go:4  return Area(1, 2) + Area(3, 4) → return Surface(1, 2) + Surface(3, 4)"),
            preview.end())
      << ::testing::PrintToString(preview);
  key(Key::Enter);
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 0 && line(6) == "func Surface(w, h int) int {"; }))
      << app_->status().Message();
  EXPECT_EQ(ReadFile(module_ + "/calls.go").value_or(""),
            "package shapes\n\nfunc Twice() int {\n\treturn Surface(1, 2) + Surface(3, 4)\n}\n");
  EXPECT_NE(view().Buffer().Text().find("fmt.Println(Surface(2, 3))"), std::string::npos);

  // Format a misindented file.
  app_->Open(module_ + "/messy.go");
  // The newly opened document may not be ready for formatting yet, so the key waits until it is
  // offered.
  ASSERT_TRUE(turnUntil([&] { return app_->formatting().Offered(); }));
  key(Key::CtrlL, ModAlt);
  ASSERT_TRUE(turnUntil([&] { return view().Buffer().Text() == "package shapes\n\nfunc Messy() int {\n\treturn 1\n}\n"; }))
      << app_->status().Message() << "\n" << view().Buffer().Text();
}

}  // namespace
}  // namespace zg::app
