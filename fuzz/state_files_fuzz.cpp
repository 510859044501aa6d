// The state files of a project (recent files, the last desktop) from arbitrary text: reading
// never crashes, gives only what makes sense (absolute paths, no doubles, at most twenty
// recent files, windows of no negative size), and what is read is written and read back the
// same.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/desktop_state.hpp"
#include "app/recent_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zg::app;
  std::string text(reinterpret_cast<const char*>(data), size);
  const std::string project = "/p";

  auto files = ParseRecentFiles(project, text);
  if (files.size() > maxRecentFiles) std::abort();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].empty() || files[i][0] != '/') std::abort();
    if (std::find(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(i), files[i]) != files.begin() + static_cast<std::ptrdiff_t>(i)) std::abort();
  }
  if (ParseRecentFiles(project, FormatRecentFiles(project, files)) != files) std::abort();

  auto windows = ParseDesktop(project, text);
  for (const auto& w : windows) {
    if (w.Path.empty() || w.Path[0] != '/' || w.Bounds.W < 0 || w.Bounds.H < 0) std::abort();
    if (w.Cursor.Line < 0 || w.Cursor.Col < 0 || w.Top < 0 || w.Left < 0) std::abort();
  }
  if (ParseDesktop(project, FormatDesktop(project, windows)) != windows) std::abort();
  return 0;
}
