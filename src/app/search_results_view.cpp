/*
 * Keeps a flat list of rows over the files found, each row a pair of a file index and a match
 * index with -1 for neither, and draws, selects and opens by it. New files append rows, while
 * sorting or a change from outside builds the list anew. Keys and the mouse move one selected
 * index, which is kept within the rows, and drawing scrolls just far enough to show it. Opening
 * and applying go out through the callbacks; check marks are flipped in place.
 */
#include "app/search_results_view.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::app {

namespace {

constexpr int wheelStep = 3;
constexpr std::string_view applyText = "▶ Apply the checked replacements";

// How a row's text is drawn: runs of it in the row's own style or as a match.
struct Piece {
  std::string text;
  bool match = false;
};

// A line of a file as shown: blanks at its start dropped, tabs and line breaks as blanks and
// controls as the screen shows them.
std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);
  return out;
}

// One of two checked gives "[-] ", two of two "[×] ", and none "[ ] ".
const char* box(int checked, int of) { return checked == 0 ? "[ ] " : checked == of ? "[×] " : "[-] "; }

}  // namespace

void ResultsView::Add(std::vector<search::FileHits> found) {
  for (auto& hits : found) {
    int file = static_cast<int>(files_.size());
    // Counted before hits is moved from; checked must stay as long as Hits, since both are read by
    // the same index.
    std::size_t n = hits.Hits.size();
    files_.push_back({std::move(hits), std::vector<char>(n, 1), {}});
    // Appending keeps the indexes of earlier rows, so the selection stays put while results stream
    // in.
    rows_.push_back({file, -1});
    for (std::size_t h = 0; h < n; ++h) rows_.push_back({file, static_cast<int>(h)});
  }
}

void ResultsView::Sort() {
  auto [file, hit] = SelectedHit();
  // Copied now, because the files are about to move and a file's index means nothing after the
  // sort.
  std::string path = file >= 0 ? files_[static_cast<std::size_t>(file)].hits.Path : "";
  // By keys made once, so that thousands of files sort with plain comparisons.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) keys.emplace_back(search::WalkKey(files_[i].hits.Relative), i);
  // Equal keys fall back on the index, so such files keep the order they came in.
  std::sort(keys.begin(), keys.end());
  std::vector<ResultFile> sorted;
  sorted.reserve(files_.size());
  for (auto& [key, i] : keys) sorted.push_back(std::move(files_[i]));
  files_ = std::move(sorted);
  rebuild();
  if (file < 0) return;
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const row& r) {
    return r.hit == hit && files_[static_cast<std::size_t>(r.file)].hits.Path == path;
  });
  if (it != rows_.end()) selected_ = static_cast<int>(it - rows_.begin());
}

void ResultsView::rebuild() {
  rows_.clear();
  if (replacing_) rows_.push_back({-1, -1});
  for (std::size_t f = 0; f < files_.size(); ++f) {
    rows_.push_back({static_cast<int>(f), -1});
    for (std::size_t h = 0; h < files_[f].hits.Hits.size(); ++h) {
      rows_.push_back({static_cast<int>(f), static_cast<int>(h)});
    }
  }
  select(selected_);
}

// With no rows the index is 0, which is past the end, so users of selected_ compare it with
// RowCount() first.
void ResultsView::select(int index) { selected_ = std::clamp(index, 0, std::max(RowCount() - 1, 0)); }

std::pair<int, int> ResultsView::SelectedHit() const {
  if (selected_ >= RowCount()) return {-1, -1};
  const row& r = rows_[static_cast<std::size_t>(selected_)];
  return r.hit < 0 ? std::pair{-1, -1} : std::pair{r.file, r.hit};
}

bool ResultsView::StepHit(int step) {
  int n = RowCount();
  for (int i = 1; i <= n; ++i) {
    // Adding n before the second % undoes the negative remainder of C++: from row 1 of 4, two back
    // is (-1 + 4) % 4 = 3. At i = n the selected row itself is tried last, so a lone match is
    // found again.
    int at = ((selected_ + (step > 0 ? i : -i)) % n + n) % n;
    if (rows_[static_cast<std::size_t>(at)].hit >= 0) {
      selected_ = at;
      return true;
    }
  }
  return false;
}

void ResultsView::choose() {
  if (selected_ >= RowCount()) return;
  const row& r = rows_[static_cast<std::size_t>(selected_)];
  if (r.file < 0) {
    if (OnApply) OnApply();
  } else if (OnOpen) {
    // A file's own row has hit -1 and opens the file at its first match.
    OnOpen(r.file, std::max(r.hit, 0));
  }
}

void ResultsView::toggle() {
  if (!replacing_ || selected_ >= RowCount()) return;
  const row& r = rows_[static_cast<std::size_t>(selected_)];
  if (r.file < 0) return;
  auto& checked = files_[static_cast<std::size_t>(r.file)].checked;
  if (r.hit >= 0) {
    // Values stay 0 or 1, as the counting of checked matches looks for exactly 1.
    checked[static_cast<std::size_t>(r.hit)] ^= 1;
  } else {
    // A file's box checks all of its matches, or none when all were checked.
    bool all = std::all_of(checked.begin(), checked.end(), [](char c) { return c != 0; });
    std::fill(checked.begin(), checked.end(), all ? 0 : 1);
  }
}

std::string ResultsView::RowText(int index) const {
  const row& r = rows_[static_cast<std::size_t>(index)];
  if (r.file < 0) return std::string(applyText);
  const ResultFile& f = files_[static_cast<std::size_t>(r.file)];
  const search::FileHits& hits = f.hits;
  std::string text;
  if (r.hit < 0) {
    if (replacing_) {
      int on = static_cast<int>(std::count(f.checked.begin(), f.checked.end(), 1));
      text += box(on, static_cast<int>(f.checked.size()));
    }
    text += fmt::format("{} ({})", hits.Relative, hits.Hits.size());
    if (!f.note.empty()) text += " — " + f.note;
    return text;
  }
  const search::Hit& h = hits.Hits[static_cast<std::size_t>(r.hit)];
  text = "  ";
  if (replacing_) text += f.checked[static_cast<std::size_t>(r.hit)] ? "[×] " : "[ ] ";
  text += fmt::format("{}:{}:{}: ", hits.Relative, h.Line + 1, h.Col + 1);
  return text;
}

void ResultsView::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  ui::Painter p = painter.Sub(bounds_);
  const int width = bounds_.W, height = bounds_.H;
  const Style text = theme.Style("list"), header = theme.Style("tree.directory"), match = theme.Style("editor.match"),
              chosen = theme.Style(focused_ ? "list.selected" : "list.unfocused"), button = theme.Style("button");
  p.Clear(text);
  if (width <= 0 || height <= 0) return;
  const int rows = RowCount();
  // Scrolls no further than needed: with 10 lines shown from row 0 and row 25 selected, top_
  // becomes 16. The clamp afterwards leaves no gap at the end when the list got shorter.
  top_ = std::min(top_, selected_);
  top_ = std::max(top_, selected_ - height + 1);
  top_ = std::clamp(top_, 0, std::max(0, rows - height));
  for (int y = 0; y < height && top_ + y < rows; ++y) {
    const int index = top_ + y;
    const row& r = rows_[static_cast<std::size_t>(index)];
    Style base = r.file < 0 ? button : r.hit < 0 ? header : text;
    if (index == selected_) base = chosen;
    p.Fill({0, y, width - 1, 1}, U' ', base);
    std::vector<Piece> pieces{{RowText(index)}};
    if (r.file >= 0 && r.hit >= 0) {
      const search::FileHits& hits = files_[static_cast<std::size_t>(r.file)].hits;
      const search::Hit& h = hits.Hits[static_cast<std::size_t>(r.hit)];
      std::string_view line = hits.Previews[h.Preview];
      // Leading blanks go, but not past the match's start, so h.From - lead cannot fall below
      // zero: a match at 2 within four blanks gives lead 2.
      std::size_t lead = std::min<std::size_t>(line.find_first_not_of(" \t"), h.From);
      pieces.push_back({shown(line.substr(lead, h.From - lead))});
      std::string marked = shown(line.substr(h.From, h.To - h.From));
      if (replacing_) marked += "→" + shown(h.Replacement);
      pieces.push_back({marked, true});
      pieces.push_back({shown(line.substr(h.To))});
    }
    int x = 0;
    for (const Piece& piece : pieces) {
      // The last column belongs to the scroll bar.
      if (x >= width - 1) break;
      x = p.TextLimited(x, y, width - 1 - x, piece.text, piece.match ? match : base);
    }
  }
  ui::DrawVScrollBar(p, width - 1, 0, height, top_, height, rows,
                     {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
}

bool ResultsView::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  const int page = std::max(bounds_.H, 1);
  switch (key.key) {
    case Key::Up: select(selected_ - 1); break;
    case Key::Down: select(selected_ + 1); break;
    case Key::PgUp: select(selected_ - page); break;
    case Key::PgDn: select(selected_ + page); break;
    case Key::Home: select(0); break;
    case Key::End: select(RowCount() - 1); break;
    case Key::Enter: choose(); break;
    case Key::Rune:
      if (key.ch != U' ' || key.mods != ModNone) return false;
      toggle();
      break;
    default: return false;
  }
  return true;
}

bool ResultsView::HandleMouse(const MouseEvent& e) {
  // Cleared before the test for the view's area, so that a release reported outside the view
  // counts too.
  if (e.buttons == ButtonNone) pressed_ = false;
  if (!hit(e)) return false;
  if (e.buttons & ButtonPrimary) {
    bool press = !pressed_;
    pressed_ = true;
    // A click below the last row counts as the last row; an empty list gives -1. Further events
    // with the button held are swallowed, so a drag does not choose again.
    int target = std::min(top_ + (e.y - bounds_.Y), RowCount() - 1);
    if (target < 0 || !press) return true;
    // A click on a check box toggles it; a second click on the selected row opens it.
    const row& r = rows_[static_cast<std::size_t>(target)];
    // A match's text starts with two blanks, so its box covers cells 2 to 4, a file's 0 to 2.
    int boxAt = r.hit < 0 ? 0 : 2, x = e.x - bounds_.X;
    if (replacing_ && r.file >= 0 && x >= boxAt && x < boxAt + 3) {
      select(target);
      toggle();
    } else if (target == selected_) {
      choose();
    } else {
      select(target);
    }
  } else if (e.buttons & WheelUp) {
    select(selected_ - wheelStep);
  } else if (e.buttons & WheelDown) {
    select(selected_ + wheelStep);
  }
  return true;
}

}  // namespace zg::app
