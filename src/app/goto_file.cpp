/*
 * Keeps a list of the project's files and narrows it in a modal dialog. Show starts a walk on its
 * own thread; the walk puts paths in batch_ under mu_ and signals found_, and takeFound moves them
 * on the loop into the filter, or into fresh_ while an older list is being replaced. refresh then
 * ranks the files for the typed text and fills the list box. The mutex guards just batch_ and
 * batchDone_; the list, the flags and the controls are the loop's.
 */
#include "app/goto_file.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/plural.hpp"
#include "platform/files.hpp"
#include "ui/message_layout.hpp"
#include "ui/standard_dialogs.hpp"
#include "workspace/file_walker.hpp"

namespace zg::app {

namespace {

// Files reach the loop in batches of this many, or when the walk ends.
constexpr std::size_t walkBatch = 4096;

}  // namespace

GoToFile::GoToFile(Host& host) : host_(host), found_(host, [this] { takeFound(); }) {}

GoToFile::~GoToFile() {
  // The walk's thread uses this object's members, so it is told to stop and waited for before they
  // go.
  walkCtx_.Cancel();
  if (walker_.joinable()) walker_.join();
}

void GoToFile::startWalk() {
  if (walking_) return;
  if (walker_.joinable()) walker_.join();  // the last walk has ended: it said so
  walking_ = true;
  // A walk that starts with an empty filter feeds it batch by batch; with files already there it
  // gathers a new list apart.
  replacing_ = filter_.Count() > 0;
  fresh_.clear();
  walkCtx_ = Context().WithCancel();
  walker_ = std::jthread([this, root = host_.projectDir(), ctx = walkCtx_] {
    std::vector<std::string> found;
    auto hand = [&](bool done) {
      {
        std::lock_guard lock(mu_);
        for (auto& f : found) batch_.push_back(std::move(f));
        batchDone_ = batchDone_ || done;
      }
      found.clear();
      found_();
    };
    workspace::Walk(
        root, {},
        [&](const workspace::WalkEntry& e) {
          // Files, and links to files; a link to a folder is never followed.
          if (e.IsFile || (e.IsLink && IsRegularFile(e.Path))) found.push_back(e.Relative);
          // With 10000 files, two batches of 4096 go from here and the last 1808 with the final
          // call.
          if (found.size() >= walkBatch) hand(false);
          return workspace::Visit::Continue;
        },
        ctx);
    // Called even when nothing is left over: the done flag is what lets takeFound end the walk.
    hand(true);
  });
}

void GoToFile::takeFound() {
  std::vector<std::string> batch;
  bool done;
  {
    std::lock_guard lock(mu_);
    batch.swap(batch_);
    done = std::exchange(batchDone_, false);
  }
  if (replacing_) {
    // The old list stays in use until the new one is whole.
    for (auto& f : batch) fresh_.push_back(std::move(f));
    if (done) filter_.SetFiles(std::move(fresh_));
  } else {
    filter_.AddFiles(std::move(batch));
  }
  if (done) walking_ = false;
  // shown_ holds indexes into the filter's list, so a replaced list has to be ranked again at
  // once. Until then a replacing walk changes nothing the prompt shows.
  if (!dialog_.expired() && (done || !replacing_)) refresh();
}

void GoToFile::Show() {
  if (!dialog_.expired()) return;
  startWalk();
  const ui::Rect screen = host_.screenRect();
  int width = std::clamp(screen.W - ui::screenMarginWidth, 40, 100);
  // A screen of 24 rows gives a dialog of 20 and a list of 12.
  int height = std::clamp(screen.H - 4, 10, 30);
  auto d = ui::Dialog::NewDialog("Go to file");
  ui::layoutCentred(*d, width, height, screen);
  input_ = d->AddAt(ui::InputLine::NewInputLine(""), 3, 2, width - 6);
  count_ = d->AddAt(ui::Label::NewLabel(""), 3, 3, width - 6);
  list_ = d->AddAt(ui::ListBox::NewListBox({}), 3, 4, width - 6, height - 8);
  auto close = d->Closer(ui::ResultOK);
  ui::addButton(*d, "~O~pen", width / 2 - 11, height - 3, true, close);
  ui::addButton(*d, "~C~ancel", width / 2 + 1, height - 3, false, d->Closer(ui::ResultCancel));
  list_->OnChoose = [close](int) { close(); };
  input_->OnChange = [this](const std::string&) { refresh(); };
  // The list is moved through from the input line, where typing goes on.
  d->OnKey = [this](const KeyEvent& key) {
    int page = std::max(list_->Bounds().H, 1);
    switch (key.key) {
      case Key::Up: list_->Select(list_->Selected() - 1); return true;
      case Key::Down: list_->Select(list_->Selected() + 1); return true;
      case Key::PgUp: list_->Select(list_->Selected() - page); return true;
      case Key::PgDn: list_->Select(list_->Selected() + page); return true;
      default: return false;
    }
  };
  dialog_ = d;
  refresh();
  host_.pushModal(d, [this](ui::Result r) {
    // The row is turned into a path before the controls are let go; an empty list or a cancel
    // leaves it empty and opens nothing.
    int i = list_->Selected();
    std::string chosen = r == ui::ResultOK && i >= 0 && static_cast<std::size_t>(i) < shown_.size()
                             ? JoinPath(host_.projectDir(), filter_.File(shown_[static_cast<std::size_t>(i)]))
                             : std::string();
    input_.reset();
    list_.reset();
    count_.reset();
    if (!chosen.empty()) host_.Open(chosen);
  });
}

void GoToFile::refresh() {
  if (!list_) return;
  shown_ = filter_.Best(input_->Text(), goToFileShown);
  std::vector<std::string> items;
  items.reserve(shown_.size());
  for (auto i : shown_) items.push_back(filter_.File(i));
  list_->SetItems(std::move(items));
  // This counts matches, not rows: 250 matches among 300 files read "250 of 300 files" though the
  // list stops at goToFileShown.
  std::string text = fmt::format("{} of {}", filter_.Matched(), plural(static_cast<int>(filter_.Count()), "file"));
  if (walking_) text += replacing_ ? " (looking for new ones…)" : " so far…";
  count_->SetText(std::move(text));
}

}  // namespace zg::app
