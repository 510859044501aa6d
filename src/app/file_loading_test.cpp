// Opening files: at once when they are small, off the loop while a dialog says so when they are
// large, refused when their buffer would not fit, and mixed line ends told.

#include <unistd.h>

#include "app/file_loading.hpp"
#include "app/test_support.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

class FileLoading : public AppFixture {
 protected:
  // A file of `size` zero bytes that takes no room on disk.
  void sparse(const std::string& name, off_t size) {
    write(name, "");
    ASSERT_EQ(::truncate(path(name).c_str(), size), 0);
  }
  bool drawnWith(const std::string& text) {
    app_->layout();
    app_->draw();
    return screenHas(text);
  }
};

TEST_F(FileLoading, ALargeFileIsReadOffTheLoopWhileADialogSaysSo) {
  sparse("big.bin", loadInBackgroundBytes);
  app_->Open(path("big.bin"));
  EXPECT_EQ(modalTitle(), "Open");
  EXPECT_TRUE(drawnWith("Reading big.bin…"));
  EXPECT_EQ(app_->desktop().Count(), 0);
  ASSERT_TRUE(turnUntil([&] { return app_->desktop().Count() == 1; }));
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(title(), "big.bin");
  EXPECT_EQ(view()->Buffer().LineLen(0), loadInBackgroundBytes);
}

TEST_F(FileLoading, EscStopsTheReadingAndNothingOpens) {
  sparse("big.bin", 8 * loadInBackgroundBytes);
  app_->Open(path("big.bin"));
  ASSERT_EQ(modalTitle(), "Open");
  key(Key::Esc);
  run();
  // The reader has been waited for: nothing it read can still arrive.
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(app_->desktop().Count(), 0);
  EXPECT_EQ(app_->status().Message(), "");
}

TEST_F(FileLoading, AFileTooLargeForItsBufferCannotBeOpened) {
  sparse("huge.bin", 2147483646);
  app_->Open(path("huge.bin"));
  ASSERT_TRUE(turnUntil([&] { return modalTitle() == "Cannot open"; }));
  EXPECT_TRUE(drawnWith("file too large"));
  EXPECT_EQ(app_->desktop().Count(), 0);
}

TEST_F(FileLoading, MixedLineEndsAreToldWhenTheFileOpens) {
  write("mixed.txt", "one\r\ntwo\nthree\r\n");
  write("plain.txt", "one\ntwo\n");
  app_->Open(path("plain.txt"));
  EXPECT_EQ(app_->status().Message(), "");
  app_->Open(path("mixed.txt"));
  EXPECT_EQ(app_->status().Message(), "mixed.txt: line ends are mixed and will be saved as CR LF throughout");
  EXPECT_EQ(title(), "mixed.txt");
}

}  // namespace
}  // namespace zg::app
