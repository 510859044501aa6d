/*
 * Builds the dialog and keeps the directory shown, the list and the name field in step. Moving
 * through the list copies the entry to the name field. OK goes through confirm(), which reads that
 * field, and a choice in the list goes through choose(), which reads the entry. Either one enters
 * a directory and leaves the dialog open, or closes it with ResultOK, after which Path() gives the
 * answer.
 */
#include "ui/file_dialog.hpp"

#include "platform/files.hpp"
#include "platform/unicode.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::ui {

namespace {

// Room in the title for the directory, beside the title's own bytes.
constexpr int titleRoom = 48;

// Decoding with escapes and encoding raw lets bytes that are not valid UTF-8 come through the
// trimming unchanged.
std::string trimSpace(std::string_view text) {
  std::u32string runes = unicode::DecodeEscaped(text);
  std::size_t begin = 0, end = runes.size();
  while (begin < end && unicode::IsSpace(runes[begin])) ++begin;
  while (end > begin && unicode::IsSpace(runes[end - 1])) --end;
  return unicode::EncodeRaw(std::u32string_view(runes).substr(begin, end - begin));
}

}  // namespace

std::shared_ptr<FileDialog> NewFileDialog(std::string title, const std::string& start,
                                          const Rect& screen) {
  std::string directory, name;
  if (start.empty()) {
    directory = CurrentDir();
    if (directory.empty()) directory = ".";
  } else {
    std::string path = AbsolutePath(start);
    if (IsDirectory(path)) {
      directory = path;
    } else {
      // A path that does not exist is split like a file, so "Save as" can start on a new name.
      directory = DirName(path);
      name = BaseName(path);
    }
  }

  auto d = std::make_shared<FileDialog>(std::move(title));
  // The dialog holds its controls and they hold these callbacks; a shared pointer captured here
  // would form a cycle and keep the dialog alive for good.
  std::weak_ptr<FileDialog> weak = d;
  layoutCentred(*d, fileDialogWidth, fileDialogHeight, screen);
  d->AddAt(Label::NewLabel("Name:"), 3, 2, 10);
  d->name_ = d->AddAt(InputLine::NewInputLine(name), 3, 3, 50);
  d->list_ = d->AddAt(ListBox::NewListBox({}), 3, 5, 50, 9);
  addButton(*d, "~O~K", 30, 15, true, [weak] {
    if (auto self = weak.lock()) self->confirm();
  });
  addButton(*d, "~C~ancel", 40, 15, false, d->Closer(ResultCancel));

  d->list_->OnSelect = [weak](int) {
    auto self = weak.lock();
    if (!self) return;
    std::string entry = self->list_->SelectedItem();
    // "../" leaves the name empty, and confirm() answers an empty name with choose(), so OK still
    // goes to the parent.
    if (entry == parentEntry) entry.clear();
    if (!entry.empty() && entry.back() == '/') entry.pop_back();
    self->name_->SetText(entry);
  };
  d->list_->OnChoose = [weak](int) {
    if (auto self = weak.lock()) self->choose();
  };
  d->directory_ = directory;
  // Needs directory_ and list_ set: it reads the one and fills the other.
  d->readDirectory();
  return d;
}

void FileDialog::readDirectory() {
  std::string shown = directory_;
  int room = titleRoom - unicode::StringWidth(title_);
  std::u32string runes = unicode::Decode(directory_);
  // "Open" leaves 44 cells, so a path of 45 becomes "…" and its last 43. With three cells or fewer
  // the path stays whole.
  if (room > 3 && unicode::StringWidth(runes) > room) {
    // "…" and the tail of the path that fits in the cells left.
    std::size_t from = runes.size();
    for (int cells = 0; from > 0 && cells + unicode::DisplayWidth(runes[from - 1]) <= room - 1;) {
      cells += unicode::DisplayWidth(runes[--from]);
    }
    shown = "…" + unicode::Encode(std::u32string_view(runes).substr(from));
  }
  // Built from title_, not from the current title, so directories do not pile up as the user
  // browses.
  SetTitle(title_ + " — " + shown);

  // The parent entry goes in before the listing is tried, leaving a way out of a directory that
  // cannot be read.
  entries_.assign(1, std::string(parentEntry));
  if (auto listing = ListDir(directory_)) {
    std::vector<std::string> files;
    for (const DirEntry& e : *listing) {
      if (e.name.starts_with('.')) continue;
      if (e.isDir) {
        entries_.push_back(e.name + "/");
      } else {
        files.push_back(e.name);
      }
    }
    entries_.insert(entries_.end(), files.begin(), files.end());
  }
  list_->SetItems(entries_);
}

void FileDialog::enter(const std::string& directory) {
  directory_ = directory;
  name_->SetText("");
  readDirectory();
}

void FileDialog::choose() {
  if (list_->Selected() < 0) return;
  std::string entry = list_->SelectedItem();
  if (entry.ends_with('/')) {
    entry.pop_back();
    enter(JoinPath(directory_, entry));
    return;
  }
  // Path() reads the name field, so the chosen entry must replace whatever was typed there.
  name_->SetText(entry);
  Close(ResultOK);
}

void FileDialog::confirm() {
  std::string path = Path();
  if (path.empty()) {
    choose();
  } else if (IsDirectory(path)) {
    enter(path);
  } else {
    Close(ResultOK);
  }
}

std::string FileDialog::Path() const {
  std::string name = trimSpace(name_->Text());
  if (name.empty()) return name;
  if (name.front() == '/') return CleanPath(name);
  return JoinPath(directory_, name);
}

}  // namespace zg::ui
