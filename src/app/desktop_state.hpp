#pragma once
// The last desktop: the editor windows open when the editor was last left (their files,
// bounds, cursors and scroll positions), kept in the project's state folder, and opened again
// at a start without files named when the project's settings ask for it (restore_desktop).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/host.hpp"
#include "buffer/position.hpp"
#include "journal/writer.hpp"
#include "ui/rect.hpp"

namespace zg::app {

struct WindowState {
  std::string Path;
  ui::Rect Bounds;
  bool Maximized = false;
  ui::Rect RestoreBounds;  // where it goes when no longer maximised
  buffer::Position Cursor;
  int Top = 0;   // the first line shown
  int Left = 0;  // the first cell shown
  bool operator==(const WindowState&) const = default;
};

// The state file's text and back: the windows bottom first (the last was in front). A file of
// another project, or not such a file at all, gives nothing; windows without an absolute path
// are dropped, numbers are taken only as far as they make sense (no negative size or line).
std::string FormatDesktop(const std::string& project, const std::vector<WindowState>& windows);
std::vector<WindowState> ParseDesktop(const std::string& project, std::string_view text);

class DesktopState {
 public:
  DesktopState(Host& host, journal::Writer& writer, std::string file);

  // Notes the editor windows as they are now: the desktop of this exit, before the questions
  // of the way out close any of them.
  void Capture();
  // Keeps what Capture noted.
  void Save();
  // Opens the windows last kept whose files are still there; false when none was opened.
  bool Restore();

 private:
  Host& host_;
  journal::Writer& writer_;
  std::string file_;
  std::vector<WindowState> captured_;
};

}  // namespace zg::app
