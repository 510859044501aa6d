/*
 * Turns the open editor windows into a JSON state file and opens them again from it. Capture
 * copies their state into captured_, and Save hands that list as text to the writer, so Capture
 * has to run first or an empty list is kept. Restore reads the file, parses it and has the host
 * open each window before setting its bounds, cursor and scroll position. The reading helpers give
 * nullopt for a value of the wrong form, so one bad entry is dropped or takes a default without
 * spoiling the others.
 */
#include "app/desktop_state.hpp"

#include <algorithm>
#include <map>

#include "app/editor_pane.hpp"
#include "app/state_file.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"
#include "platform/json.hpp"
#include "ui/draw.hpp"

namespace zg::app {

namespace {

Json rectJson(const ui::Rect& r) { return Json::array({r.X, r.Y, r.W, r.H}); }

// Four small integers, the size not negative.
std::optional<ui::Rect> rectOf(const Json& j) {
  if (!j.is_array() || j.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    if (!j[i].is_number_integer()) return std::nullopt;
    auto n = j[i].get<std::int64_t>();
    // The value is read as 64 bits and checked before it is narrowed. The limit also keeps sums
    // such as X + W far from overflowing an int.
    if (n < -100000 || n > 100000) return std::nullopt;
    v[i] = static_cast<int>(n);
  }
  if (v[2] < 0 || v[3] < 0) return std::nullopt;
  return ui::Rect{v[0], v[1], v[2], v[3]};
}

// A number of lines or columns: an integer from 0.
std::optional<int> countOf(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return std::nullopt;
  auto n = it->get<std::int64_t>();
  if (n < 0 || n > INT32_MAX) return std::nullopt;
  return static_cast<int>(n);
}

// Path and bounds are required, and without them the window is dropped. The rest falls back:
// restore to the bounds, the numbers to 0, maximized to false.
std::optional<WindowState> windowOf(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto path = j.find("path");
  if (path == j.end() || !path->is_string()) return std::nullopt;
  WindowState w;
  w.Path = path->get<std::string>();
  if (w.Path.empty() || w.Path[0] != '/') return std::nullopt;
  auto bounds = j.find("bounds");
  auto restore = j.find("restore");
  auto maximized = j.find("maximized");
  auto b = bounds == j.end() ? std::nullopt : rectOf(*bounds);
  auto r = restore == j.end() ? std::nullopt : rectOf(*restore);
  if (!b) return std::nullopt;
  w.Bounds = *b;
  w.RestoreBounds = r.value_or(*b);
  // Only a JSON boolean counts, so a 1 here reads as false. The type is tested before get, which
  // would throw on another type.
  w.Maximized = maximized != j.end() && maximized->is_boolean() && maximized->get<bool>();
  w.Cursor = {countOf(j, "line").value_or(0), countOf(j, "column").value_or(0)};
  w.Top = countOf(j, "top").value_or(0);
  w.Left = countOf(j, "left").value_or(0);
  return w;
}

// A window of a usable size inside the desktop, which may be smaller than it was.
ui::Rect fit(const ui::Rect& r, const ui::Rect& desk) {
  // The size is raised to the minimum before the clamp, so that the position is worked out for the
  // size the window will have.
  return ui::Rect{r.X, r.Y, std::max(r.W, ui::MinWindowWidth), std::max(r.H, ui::MinWindowHeight)}.ClampInto(desk);
}

}  // namespace

std::string FormatDesktop(const std::string& project, const std::vector<WindowState>& windows) {
  Json list = Json::array();
  for (const auto& w : windows) {
    // These keys are the ones windowOf looks up; a key changed here must change there too, or the
    // value is lost on reading.
    list.push_back({{"path", w.Path},
                    {"bounds", rectJson(w.Bounds)},
                    {"maximized", w.Maximized},
                    {"restore", rectJson(w.RestoreBounds)},
                    {"line", w.Cursor.Line},
                    {"column", w.Cursor.Col},
                    {"top", w.Top},
                    {"left", w.Left}});
  }
  return FormatStateFile(project, "windows", std::move(list));
}

std::vector<WindowState> ParseDesktop(const std::string& project, std::string_view text) {
  std::vector<WindowState> windows;
  auto list = ParseStateFile(project, text, "windows");
  if (!list) return windows;
  for (const auto& w : *list) {
    if (auto state = windowOf(w)) windows.push_back(std::move(*state));
  }
  return windows;
}

DesktopState::DesktopState(Host& host, journal::Writer& writer, std::string file)
    : host_(host), writer_(writer), file_(std::move(file)) {}

void DesktopState::Capture() {
  captured_.clear();
  for (const auto& w : host_.desktop().Windows()) {
    auto* pane = dynamic_cast<EditorPane*>(host_.paneOf(*w));
    // An untitled document has no file to open again, and panes other than editors are not kept.
    if (!pane || pane->Doc()->Untitled()) continue;
    const editor::View& v = pane->View();
    captured_.push_back({pane->Doc()->Path(), w->Bounds(), w->Maximized(),
                         w->Maximized() ? w->RestoreBounds() : w->Bounds(), v.Cursor(), v.Top(), v.Left()});
  }
}

void DesktopState::Save() {
  if (!file_.empty()) writer_.Write(file_, FormatDesktop(CanonicalPath(host_.projectDir()), captured_));
}

bool DesktopState::Restore() {
  if (file_.empty()) return false;
  auto text = ReadFile(file_);
  if (!text) return false;
  const ui::Rect desk = host_.desktopRect();
  // Counts per path tell a second entry for a file from its first. Open would only focus the
  // window already there, so from the second on openDocument makes a new one.
  std::map<std::string, int> shown;  // windows opened on each file so far
  bool opened = false;
  for (const auto& w : ParseDesktop(CanonicalPath(host_.projectDir()), *text)) {
    if (!IsRegularFile(w.Path)) continue;
    std::shared_ptr<ui::Window> window;
    // A second window on a file is a window of its own on the same document.
    if (auto doc = host_.documents().Find(w.Path); doc && shown[w.Path] > 0) {
      window = host_.openDocument(doc);
    } else if (host_.Open(w.Path)) {
      // Open gives a view, not a window, but it leaves that view's window active.
      window = host_.desktop().Active();
    }
    auto* pane = window ? dynamic_cast<EditorPane*>(host_.paneOf(*window)) : nullptr;
    if (!pane) continue;
    ++shown[w.Path];
    opened = true;
    // The restore bounds go in before Maximize, so they are what the window has when it is
    // maximised. A window that is not maximised then takes its own bounds instead.
    window->SetBounds(fit(w.RestoreBounds, desk));
    if (w.Maximized) {
      window->Maximize(desk);
    } else {
      window->SetBounds(fit(w.Bounds, desk));
    }
    editor::View& v = pane->View();
    // The cursor goes first and the scroll position after it, so the saved top line and left
    // column are what remains.
    v.Buffer().SetCursor(w.Cursor);
    v.ScrollTo(w.Top);
    v.ScrollToColumn(w.Left);
  }
  return opened;
}

}  // namespace zg::app
