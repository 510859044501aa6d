// Go to file: the project's files narrowed as the user types, best first, and Enter opens one.

#include "app/goto_file.hpp"

#include "app/test_support.hpp"
#include "ui/list_box.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

std::vector<std::string> bestOf(FileFilter& filter, std::string_view query, std::size_t limit = 10) {
  std::vector<std::string> out;
  for (auto i : filter.Best(query, limit)) out.push_back(filter.File(i));
  return out;
}

const std::vector<std::string> project = {
    "README.md",           "docs/recover.md",      "src/app/recent_files.cpp", "src/app/recovery.cpp",
    "src/app/recovery.hpp", "src/journal/writer.cpp", "src/journal/writer_test.cpp", "tests/e2e/recover_e2e.sh",
};

TEST(FileFilter, FragmentsInOrderBestFirst) {
  struct Case {
    std::string query;
    std::vector<std::string> want;
  } cases[] = {
      // The whole name before its extension, then names that begin with it, then the rest.
      {"writer", {"src/journal/writer.cpp", "src/journal/writer_test.cpp"}},
      {"recover",
       {"docs/recover.md", "src/app/recovery.cpp", "src/app/recovery.hpp", "tests/e2e/recover_e2e.sh"}},
      // Fragments in order: the folder, then the name; of names alike the shorter path first.
      {"app rec", {"src/app/recovery.cpp", "src/app/recovery.hpp", "src/app/recent_files.cpp"}},
      {"rec app", {}},
      {"jour test", {"src/journal/writer_test.cpp"}},
      // Lower case matches either case; a capital only itself.
      {"readme", {"README.md"}},
      {"README", {"README.md"}},
      {"Readme", {}},
      {"zzz", {}},
  };
  FileFilter filter;
  filter.SetFiles(project);
  for (const auto& c : cases) {
    EXPECT_EQ(bestOf(filter, c.query), c.want) << c.query;
    EXPECT_EQ(filter.Matched(), c.want.size()) << c.query;
  }
  EXPECT_EQ(bestOf(filter, "", 3).size(), 3u);
  EXPECT_EQ(filter.Matched(), project.size());
}

// Typing on narrows what matched before, files found meanwhile included; the answer is the
// one a fresh filter gives.
TEST(FileFilter, NarrowingAsTheUserTypesGivesWhatAFreshFilterGives) {
  FileFilter typed, fresh;
  typed.SetFiles({project.begin(), project.begin() + 4});
  std::string query;
  for (char c : std::string("rec.cpp")) {
    query += c;
    if (query == "rec") typed.AddFiles({project.begin() + 4, project.end()});
    (void)typed.Best(query, 10);
  }
  fresh.SetFiles(project);
  EXPECT_EQ(bestOf(typed, query), bestOf(fresh, query));
  EXPECT_EQ(bestOf(typed, "rec"), bestOf(fresh, "rec")) << "a shorter query looks at every file again";
}

class GoToFilePrompt : public AppFixture {
 protected:
  std::shared_ptr<ui::ListBox> list() {
    for (const auto& c : app_->topModal()->Controls()) {
      if (auto l = std::dynamic_pointer_cast<ui::ListBox>(c)) return l;
    }
    return nullptr;
  }
};

TEST_F(GoToFilePrompt, NarrowsAsTheUserTypesAndOpensTheChoice) {
  write(".gitignore", "build/\n");
  write("build/out.golo", "");
  write("src/main.golo", "main\n");
  write("src/maths.golo", "maths\n");
  write("lib/domain.golo", "");
  key(Key::CtrlP);
  ASSERT_TRUE(turnUntil([&] { return !app_->goToFile().Walking(); }));
  ASSERT_EQ(modalTitle(), "Go to file");
  // What .gitignore ignores is left out; with nothing typed, the shortest paths first.
  EXPECT_EQ(list()->Items(),
            (std::vector<std::string>{".gitignore", "src/main.golo", "src/maths.golo", "lib/domain.golo"}));
  EXPECT_TRUE(screenHas("4 of 4 files"));
  type(U"ma");
  run();
  EXPECT_EQ(list()->Items(), (std::vector<std::string>{"src/main.golo", "src/maths.golo", "lib/domain.golo"}));
  EXPECT_TRUE(screenHas("3 of 4 files"));
  key(Key::Down);  // moves through the list while typing goes on
  run();
  EXPECT_EQ(list()->Selected(), 1);
  type(U"t");
  run();
  EXPECT_EQ(list()->Items(), (std::vector<std::string>{"src/maths.golo"}));
  key(Key::Enter);
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(view()->Buffer().Path(), path("src/maths.golo"));
}

}  // namespace
}  // namespace zg::app
