/*
 * Keeps a list of file paths in step with the host's document events and turns it into menu items.
 * The constructor reads the stored list before it subscribes; after that, each event that counts
 * moves its path to the front and hands the whole list to the writer. The callback holds this, so
 * the destructor has to unsubscribe.
 */
#include "app/recent_files.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/state_file.hpp"
#include "platform/files.hpp"

namespace zg::app {

std::string FormatRecentFiles(const std::string& project, const std::vector<std::string>& files) {
  return FormatStateFile(project, "files", files);
}

std::vector<std::string> ParseRecentFiles(const std::string& project, std::string_view text) {
  std::vector<std::string> files;
  auto list = ParseStateFile(project, text, "files");
  if (!list) return files;
  for (const auto& f : *list) {
    // The limit counts entries kept, not entries read: skipped ones take no place.
    if (files.size() == maxRecentFiles) break;
    if (!f.is_string()) continue;
    std::string path = f.get<std::string>();
    if (path.empty() || path[0] != '/' || std::find(files.begin(), files.end(), path) != files.end()) continue;
    files.push_back(std::move(path));
  }
  return files;
}

RecentFiles::RecentFiles(Host& host, journal::Writer& writer, std::string file)
    : host_(host), writer_(writer), file_(std::move(file)) {
  if (!file_.empty()) {
    // The project is named by its canonical path both here and in note; the two must agree or the
    // stored list is taken for another project's.
    if (auto text = ReadFile(file_)) files_ = ParseRecentFiles(CanonicalPath(host_.projectDir()), *text);
  }
  subscription_ = host_.documents().Subscribe([this](const workspace::Event& e) { follow(e); });
}

RecentFiles::~RecentFiles() { host_.documents().Unsubscribe(subscription_); }

void RecentFiles::follow(const workspace::Event& e) {
  using workspace::EventKind;
  if (!e.Doc || e.Doc->Untitled()) return;
  // Opened, or saved under a name of its own (an untitled text, a Save as).
  if (e.Kind == EventKind::Opened || e.Kind == EventKind::Renamed) note(e.Doc->Path());
}

void RecentFiles::note(const std::string& path) {
  if (!files_.empty() && files_.front() == path) return;
  // Erased before it is inserted, so a known path moves instead of doubling: c noted in a, b, c
  // gives c, a, b and pushes nothing out.
  std::erase(files_, path);
  files_.insert(files_.begin(), path);
  if (files_.size() > maxRecentFiles) files_.resize(maxRecentFiles);
  if (!file_.empty()) writer_.Write(file_, FormatRecentFiles(CanonicalPath(host_.projectDir()), files_));
}

ui::MenuItems RecentFiles::MenuItems() {
  ui::MenuItems items;
  for (const auto& path : files_) {
    if (!IsRegularFile(path)) continue;
    // The first ten are reached by a digit.
    std::string label = host_.shortPath(path);
    // Digits count the items shown, not the places in files_: the first gets 1, the ninth 9 and
    // the tenth 10 % 10 = 0.
    if (items.size() < 10) label = fmt::format("~{}~ {}", (items.size() + 1) % 10, label);
    items.push_back(ui::MenuItem::NewItem(label, "", [this, path] { host_.Open(path); }));
  }
  if (items.empty()) items.push_back(ui::MenuItem::NewItem("No recent files", "", {}));
  return items;
}

}  // namespace zg::app
