// A hang-up keeps every modified buffer in a file of its own: beside its file, untitled ones in
// the working directory, numbered past names already taken, and in the home directory when
// the first place cannot be written.

#include <sys/stat.h>

#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

class EmergencySave : public AppFixture {
 protected:
  void openAndType(const std::string& name, std::u32string_view text) {
    app_->Open(path(name));
    type(text);
    run();
  }
  void newAndType(std::u32string_view text) {
    app_->NewFile();
    type(text);
    run();
  }
  static std::string kept(const std::string& file) { return "zarvo-golo: unsaved changes kept in " + file; }
};

TEST_F(EmergencySave, KeepsEveryModifiedBufferInAFileOfItsOwn) {
  zg::testing::ScopedEnv home("HOME", path("home").c_str());
  std::filesystem::create_directories(path("home"));
  write("a.golo", "old\r\n");
  write("clean.golo", "same\n");
  write("gone/b.golo", "b\n");
  openAndType("a.golo", U"new ");
  // Made after the file was opened, which would otherwise offer it back.
  write("a.golo.save", "an earlier emergency\n");
  app_->Open(path("clean.golo"));
  openAndType("gone/b.golo", U"x");
  newAndType(U"first");
  newAndType(U"second");
  std::filesystem::remove_all(path("gone"));

  auto report = app_->emergencySave();
  std::string here = CurrentDir();
  EXPECT_EQ(report, (std::vector<std::string>{
                        kept(path("a.golo.save.1")),
                        kept(path("home/b.golo.save")),
                        kept(here + "/zarvo-golo-untitled.save"),
                        kept(here + "/zarvo-golo-untitled.save.1"),
                    }));
  EXPECT_EQ(read("a.golo.save.1"), "new old\r\n");
  EXPECT_EQ(read("a.golo.save"), "an earlier emergency\n");
  EXPECT_EQ(read("home/b.golo.save"), "xb\n");
  EXPECT_EQ(read("zarvo-golo-untitled.save"), "first");
  EXPECT_EQ(read("zarvo-golo-untitled.save.1"), "second");
  EXPECT_FALSE(Exists(path("clean.golo.save")));
  struct stat st {};
  ASSERT_EQ(::stat(path("a.golo.save.1").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The buffers themselves are as they were: still modified, still under their own names.
  EXPECT_EQ(read("a.golo"), "old\r\n");
}

TEST_F(EmergencySave, SaysWhatCouldNotBeKept) {
  zg::testing::ScopedEnv home("HOME", path("no home").c_str());
  write("gone/b.golo", "b\n");
  openAndType("gone/b.golo", U"x");
  std::filesystem::remove_all(path("gone"));
  auto report = app_->emergencySave();
  ASSERT_EQ(report.size(), 1u);
  EXPECT_TRUE(report[0].starts_with("zarvo-golo: the unsaved changes of " + path("gone/b.golo") +
                                    " are lost: create temporary file in " + path("no home") + ": "))
      << report[0];
}

}  // namespace
}  // namespace zg::app
