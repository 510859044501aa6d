#include "app/file_loading.hpp"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "ui/draw.hpp"
#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {
namespace {

// The reading thread tells how far it got at most this often.
constexpr auto progressInterval = std::chrono::milliseconds(100);
constexpr int dialogWidth = ui::smallDialogWidth, dialogHeight = 8;

// A file being read on a thread of its own, and the dialog that says so. The dialog's close
// action owns it: closing the dialog in any way but with the text read stops the reader, which
// is then waited for (it looks at the context between chunks of a megabyte).
struct Loading {
  std::string path;
  std::function<void(buffer::Buffer)> done;
  Context ctx = Context().WithCancel();
  std::shared_ptr<ui::Dialog> dialog;
  std::shared_ptr<ui::Label> progress;
  std::optional<Result<buffer::Buffer>> read;
  std::jthread reader;

  ~Loading() { ctx.Cancel(); }
};

}  // namespace

bool LoadsInBackground(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= loadInBackgroundBytes;
}

void LoadInBackground(Host& host, const std::string& path, std::function<void(buffer::Buffer)> done) {
  auto loading = std::make_shared<Loading>();
  loading->path = path;
  loading->done = std::move(done);
  auto& d = loading->dialog = ui::Dialog::NewDialog("Open");
  ui::layoutCentred(*d, dialogWidth, dialogHeight, host.screenRect());
  d->AddAt(ui::Label::NewLabel(fmt::format("Reading {}…", BaseName(path))), 3, 2, dialogWidth - 6);
  loading->progress = d->AddAt(ui::Label::NewLabel("0%"), 3, 3, dialogWidth - 6);
  const std::string cancel = "~C~ancel";
  ui::addButton(*d, cancel, (dialogWidth - ui::ButtonWidth(cancel)) / 2, dialogHeight - 3, true,
                d->Closer(ui::ResultCancel));
  host.pushModal(d, [&host, loading](ui::Result r) {
    if (r != ui::ResultOK || !loading->read) return;
    Result<buffer::Buffer>& read = *loading->read;
    if (!read) {
      host.ShowMessage("Cannot open", read.error().Message());
    } else {
      loading->done(std::move(*read));
    }
  });

  // The reader holds no share in the loading, whose end it must not bring about itself; what it
  // tells reaches the loading on the loop, if it is still there.
  std::weak_ptr<Loading> weak = loading;
  loading->reader = std::jthread([&host, path, ctx = loading->ctx, weak] {
    buffer::OpenOptions options;
    options.ctx = ctx;
    auto told = std::chrono::steady_clock::now();
    options.OnProgress = [&](double done) {
      if (auto now = std::chrono::steady_clock::now(); now - told >= progressInterval) {
        told = now;
        host.post([weak, done] {
          if (auto l = weak.lock()) l->progress->SetText(fmt::format("{}%", static_cast<int>(done * 100)));
        });
      }
    };
    auto read = std::make_shared<Result<buffer::Buffer>>(buffer::Buffer::Open(path, options));
    host.post([weak, read] {
      auto l = weak.lock();
      if (!l || l->dialog->Done()) return;
      l->read = std::move(*read);
      l->dialog->Close(ui::ResultOK);
    });
  });
}

}  // namespace zg::app
