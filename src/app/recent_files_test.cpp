// File ▸ Recent: the last files opened in the project, newest first, kept between runs in the
// state folder, and the state file read back whatever it holds.

#include "app/test_support.hpp"
#include "journal/state_dir.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

TEST(RecentFilesFile, ReadsBackWhatWasWrittenAndNothingElse) {
  // A blank in a name and a path outside the project must both survive the round trip.
  std::vector<std::string> files = {"/p/b.golo", "/p/a b.golo", "/elsewhere/c"};
  EXPECT_EQ(ParseRecentFiles("/p", FormatRecentFiles("/p", files)), files);

  // 25 entries, five more than are kept; the front must stay, as it holds the newest.
  std::string many = R"({"project": "/p", "files": [)";
  for (int i = 0; i < 25; ++i) many += (i ? "," : "") + fmt::format(R"("/p/{}")", i);
  many += "]}";
  // In order: another project's list, an empty file, text that is no JSON, JSON that is no object,
  // files that is no list, and a list whose number, relative path, empty string and double are
  // dropped while its good entries stay.
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {FormatRecentFiles("/other", files), {}},
      {"", {}},
      {"not json", {}},
      {R"(["/p/a"])", {}},
      {R"({"project": "/p", "files": "/p/a"})", {}},
      {R"({"project": "/p", "files": ["/p/a", 3, "relative", "", "/p/a", "/p/b"]})", {"/p/a", "/p/b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRecentFiles("/p", c.text), c.want) << c.text;
  auto kept = ParseRecentFiles("/p", many);
  ASSERT_EQ(kept.size(), maxRecentFiles);
  EXPECT_EQ(kept.front(), "/p/0");
}

// In this unnamed namespace the name means the fixture, not the class zg::app::RecentFiles. The
// plain TEST above has a suite name of its own because googletest does not let TEST and TEST_F
// share one.
class RecentFiles : public AppFixture {
 protected:
  std::string stateFile() const {
    return journal::ProjectStateDir(journal::StateDir("zarvo-golo"), dir_) + "/recent.json";
  }
  std::vector<std::string> menuLabels() {
    std::vector<std::string> labels;
    for (const auto& item : app_->recent().MenuItems()) labels.push_back(item->Label);
    return labels;
  }
};

TEST_F(RecentFiles, TheLastTwentyFilesNewestFirstKeptForTheNextRun) {
  // Of f0 to f21 the limit of 20 leaves f21 down to f2. Opening f5 again only moves it, so f2 is
  // still the last.
  for (int i = 0; i < 22; ++i) {
    write(fmt::format("f{}.golo", i), "");
    app_->Open(path(fmt::format("f{}.golo", i)));
  }
  // Opened again: to the front.
  app_->desktop().Focus(app_->windowFor(path("f5.golo")));
  key(Key::CtrlW);
  run();
  app_->Open(path("f5.golo"));
  const auto& files = app_->recent().Files();
  ASSERT_EQ(files.size(), maxRecentFiles);
  EXPECT_EQ(files[0], path("f5.golo"));
  EXPECT_EQ(files[1], path("f21.golo"));
  EXPECT_EQ(files.back(), path("f2.golo"));

  // Flushed before the app goes, so that the next one finds the list on disk.
  app_->stateWriter().Flush();
  EXPECT_FALSE(stateFile().starts_with(dir_)) << "nothing is written into the project";
  // A copy, because files refers into the app that is destroyed on the next line.
  std::vector<std::string> before = files;
  app_.reset();
  app_ = std::make_unique<App>(*screen_, "zarvo-classic", testing::TestProfile(), dir_);
  EXPECT_EQ(app_->recent().Files(), before);
}

TEST_F(RecentFiles, TheMenuListsTheFilesStillThereAndOpensThem) {
  EXPECT_EQ(menuLabels(), std::vector<std::string>{"No recent files"});
  write("src/a.golo", "a\n");
  write("b.golo", "b\n");
  app_->Open(path("src/a.golo"));
  app_->Open(path("b.golo"));
  app_->NewFile();
  key(Key::F2);
  run();
  saveAs(path("new.golo"));  // saved under a name: recent too
  // The list still holds new, b and src/a in that order; the menu skips b, and src/a moves up to
  // digit 2.
  std::filesystem::remove(path("b.golo"));
  EXPECT_EQ(menuLabels(), (std::vector<std::string>{"~1~ new.golo", "~2~ src/a.golo"}));

  // Another file's window goes to the front first, so that the check below shows what the menu
  // action did.
  app_->desktop().Focus(app_->windowFor(path("new.golo")));
  app_->recent().MenuItems()[1]->Action();
  EXPECT_EQ(view()->Buffer().Path(), path("src/a.golo"));
}

}  // namespace
}  // namespace zg::app
