#pragma once
// Recent files: the last files opened in this project, newest first, for File ▸ Recent. The
// list lives in the project's state folder (never in the project), written by the state
// writer whenever it changes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/host.hpp"
#include "journal/writer.hpp"
#include "ui/menu.hpp"

namespace zg::app {

inline constexpr std::size_t maxRecentFiles = 20;

// The state file's text and back. A file that is not of this project (its "project" differs),
// or not such a list at all, gives an empty list; entries that are not absolute paths are
// dropped, and so are doubles and any past the first maxRecentFiles.
std::string FormatRecentFiles(const std::string& project, const std::vector<std::string>& files);
std::vector<std::string> ParseRecentFiles(const std::string& project, std::string_view text);

class RecentFiles {
 public:
  // The list is read from file (empty: nothing is kept).
  RecentFiles(Host& host, journal::Writer& writer, std::string file);
  ~RecentFiles();
  RecentFiles(const RecentFiles&) = delete;
  RecentFiles& operator=(const RecentFiles&) = delete;

  // Newest first, as kept (files since removed included).
  const std::vector<std::string>& Files() const { return files_; }
  // The items of File ▸ Recent: the files that are still there, each opening its file.
  ui::MenuItems MenuItems();

 private:
  void follow(const workspace::Event& e);
  void note(const std::string& path);

  Host& host_;
  journal::Writer& writer_;
  std::string file_;
  std::vector<std::string> files_;
  std::uint64_t subscription_ = 0;
};

}  // namespace zg::app
