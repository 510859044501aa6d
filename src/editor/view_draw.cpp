// Drawing the editor view: gutter, coloured text, selection, scroll bars and cursor.

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "editor/view.hpp"
#include "platform/unicode.hpp"
#include "syntax/class.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::editor {

namespace {

constexpr int classCount = syntax::ClassLink + 1;
// The colour class of a rune no span covers.
constexpr std::uint8_t noClass = 0xFF;

// The buffer's lines as the colourers read them: bytes kept from invalid UTF-8 read as U+FFFD.
class BufferLines final : public syntax::LineSource {
 public:
  explicit BufferLines(const buffer::Buffer& buf) : buf_(buf) {}
  std::int64_t LineCount() const override { return buf_.LineCount(); }
  void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const override {
    buf_.LineRunes(static_cast<int>(i), out, limit);
    for (char32_t& r : out) r = unicode::Visible(r);
  }

 private:
  const buffer::Buffer& buf_;
};

}  // namespace

// Every style a frame uses, looked up once per frame.
struct View::Styles {
  Style text, currentLine, selection, match, lineNumber, cursor, highlight;
  ui::ScrollStyles scroll;
  // Per colour class, with the background of plain text, of the cursor's line and of a
  // highlight.
  std::array<Style, classCount> syntaxOnText, syntaxOnCurrent, syntaxOnHighlight;
  std::array<Style, MarkError + 1> marks;
  // The debugger's: breakpoints by BreakpointState, and the line where the program stopped.
  std::array<Style, 3> breakpoints;
  Style stopped;

  explicit Styles(const theme::Theme& theme)
      : text(theme.Style("editor.text")),
        currentLine(theme.Style("editor.currentline")),
        selection(theme.Style("editor.selection")),
        match(theme.Style("editor.match")),
        lineNumber(theme.Style("editor.linenumber")),
        cursor(theme.Style("editor.cursor")),
        highlight(theme.Style("editor.highlight")),
        scroll{theme.Style("scrollbar"), theme.Style("scrollbar.thumb")} {
    for (int c = 0; c < classCount; ++c) {
      Style s = theme.Style(syntax::StyleKey(static_cast<syntax::Class>(c)));
      syntaxOnText[c] = s.Background(text.bg);
      syntaxOnCurrent[c] = s.Background(currentLine.bg);
      syntaxOnHighlight[c] = s.Background(highlight.bg);
    }
    for (int m = MarkHint; m <= MarkError; ++m) marks[m] = theme.Style(MarkStyleKey(static_cast<Severity>(m)));
    for (std::size_t b = 0; b < breakpoints.size(); ++b) {
      breakpoints[b] = theme.Style(BreakpointStyleKey(static_cast<BreakpointState>(b)));
    }
    stopped = theme.Style("debug.stopped");
  }
};

void View::SetHighlights(std::vector<buffer::Range> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const buffer::Range& a, const buffer::Range& b) { return a.Start.Before(b.Start); });
  highlights_ = std::move(ranges);
  highlightsRevision_ = content().Revision();
}

std::span<const buffer::Range> View::Highlights() const {
  if (highlightsRevision_ != content().Revision()) return {};
  return highlights_;
}

void View::noteEdits() {
  std::uint64_t revision = content().Revision();
  if (revision == seenRevision_) return;
  if (auto change = content().ChangedLinesSince(seenRevision_)) {
    highlight_.Invalidate(change->first, change->endNew, change->delta);
  } else {
    highlight_.InvalidateAll();
  }
  seenRevision_ = revision;
}

void View::Draw(const ui::Painter& parent, const theme::Theme& theme) {
  ui::Painter p = parent.Sub(bounds_);
  noteEdits();
  EnsureCursorVisible();

  const Styles styles(theme);
  const int gutter = GutterWidth(), width = TextWidth(), height = VisibleLines();
  const int count = content().LineCount();
  const int end = std::min(top_ + height, count);
  if (top_ < end) highlight_.Update(BufferLines(content()), top_, end);
  findMatches(top_, end);

  p.Clear(styles.text);
  int widest = 0;
  for (int line = top_; line < end; ++line) {
    int row = line - top_;
    if (gutter > 0) drawGutter(p, line, row, gutter, styles);
    widest = std::max(widest, drawText(p, line, row, gutter, width, styles));
  }

  ui::DrawVScrollBar(p, bounds_.W - 1, 0, height, top_, height, count, styles.scroll);
  ui::DrawHScrollBar(p, 0, bounds_.H - 1, bounds_.W, left_, width, std::max(widest, 1), styles.scroll);

  if (focused_) {
    buffer::Position c = cursor();
    int x = gutter + layout_.Column(content(), c.Line, c.Col) - left_;
    int y = c.Line - top_;
    p.Restyle(x, y, styles.cursor);
    p.ShowCursor(x, y);
  }
}

void View::MarkMatches(MatchFinder finder) {
  matchFinder_ = std::move(finder);
  matchRevision_ = content().Revision();
  matchLines_.clear();
}

void View::findMatches(int first, int end) {
  if (matchFinder_ && content().Revision() != matchRevision_) MarkMatches({});
  if (!matchFinder_) return;
  std::erase_if(matchLines_, [&](const auto& entry) { return entry.first < first || entry.first >= end; });
  for (int line = first; line < end; ++line) {
    auto [at, added] = matchLines_.try_emplace(line);
    if (added) matchFinder_(line, at->second);
  }
}

void View::drawGutter(const ui::Painter& p, int line, int row, int gutter, const Styles& styles) const {
  if (line == debugMarks_.Stopped) {
    p.SetCell(0, row, StoppedGlyph, styles.stopped);
  } else if (auto b = debugMarks_.Breakpoints.find(line); b != debugMarks_.Breakpoints.end()) {
    p.SetCell(0, row, BreakpointGlyph(b->second), styles.breakpoints[static_cast<std::size_t>(b->second.State)]);
  }
  if (!lineNumbers_) return;
  fmt::format_int number(line + 1);
  p.Text(gutter - 1 - static_cast<int>(number.size()), row, std::string_view(number.data(), number.size()),
         styles.lineNumber);
  auto mark = marks_.find(line);
  if (mark == marks_.end()) return;
  if (char32_t glyph = MarkGlyph(mark->second)) p.SetCell(gutter - 1, row, glyph, styles.marks[mark->second]);
}

int View::drawText(const ui::Painter& p, int line, int row, int gutter, int width, const Styles& styles) {
  // The line where the program stopped is drawn plainly in its own style, across the text area.
  const bool stopped = line == debugMarks_.Stopped;
  const bool current = line == cursor().Line;
  const Style& base = stopped ? styles.stopped : current ? styles.currentLine : styles.text;
  const auto& coloured = current ? styles.syntaxOnCurrent : styles.syntaxOnText;
  if (current || stopped) p.Fill({gutter, row, width, 1}, U' ', base);

  // The runes drawn: a short line whole; of a long one only the part from the last checkpoint
  // before the left edge to the right edge, so a frame costs what is visible.
  const int n = content().LineLen(line), tab = content().TabWidth();
  LineCells::Place from;
  int lineWidth = 0;
  if (n > LineCells::longLine) {
    from = layout_.Before(content(), line, left_);
    lineWidth = layout_.Width(content(), line);
    runes_.clear();
    for (int i = from.col, cell = from.cell; i < n && cell < left_ + width; ++i) {
      runes_.push_back(content().RuneAt(line, i));
      cell += RuneCells(runes_.back(), cell, tab);
    }
  } else {
    content().LineRunes(line, runes_);
  }
  const int count = static_cast<int>(runes_.size());

  // The selected columns of this line, [selFrom, selTo).
  int selFrom = 0, selTo = 0;
  bool selectedBreak = false;
  if (std::optional<buffer::Range> sel = selection();
      sel && sel->Start.Line <= line && line <= sel->End.Line) {
    selFrom = sel->Start.Line == line ? sel->Start.Col : 0;
    selTo = sel->End.Line == line ? sel->End.Col : INT_MAX;
    selectedBreak = sel->End.Line > line && selFrom <= n;
  }

  // The matches marked on this line, in order; `nextMatch` is the first not yet passed.
  static const std::vector<std::pair<int, int>> none;
  auto found = matchLines_.find(line);
  const auto& matches = found == matchLines_.end() ? none : found->second;
  std::size_t nextMatch = 0;

  // The highlighted columns of this line, as [from, to) pairs, from the highlights that start
  // on it and the one before them, which may run onto it.
  highlighted_.clear();
  std::span<const buffer::Range> lit = Highlights();
  auto first = std::partition_point(lit.begin(), lit.end(), [&](const buffer::Range& h) { return h.Start.Line < line; });
  if (first != lit.begin()) --first;
  for (const buffer::Range& h : lit.subspan(static_cast<std::size_t>(first - lit.begin()))) {
    if (h.Start.Line > line) break;
    if (h.End.Line < line) continue;
    highlighted_.push_back({h.Start.Line == line ? h.Start.Col : 0, h.End.Line == line ? h.End.Col : INT_MAX});
  }
  auto inHighlight = [&](int col) {
    for (const auto& [from, to] : highlighted_) {
      if (from <= col && col < to) return true;
    }
    return false;
  };

  // Paint the spans back to front so that where spans overlap the first one wins.
  classes_.assign(runes_.size(), noClass);
  std::span<const syntax::Span> spans = stopped ? std::span<const syntax::Span>() : highlight_.Line(line);
  for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
    auto lo = static_cast<int>(std::clamp<std::int64_t>(s->Start - from.col, 0, count));
    auto hi = static_cast<int>(std::clamp<std::int64_t>(s->End - from.col, lo, count));
    std::uint8_t cls = s->Class < classCount ? s->Class : syntax::ClassIdentifier;
    std::fill(classes_.begin() + lo, classes_.begin() + hi, cls);
  }

  const char32_t* runes = runes_.data();
  const int left = left_;
  int cell = from.cell, k = 0;
  int last = -1;  // the text-area column of the character just drawn, which marks join
  for (; k < count && (cell - left < width || (last >= 0 && unicode::DisplayWidth(runes[k]) == 0)); ++k) {
    const char32_t r = runes[k];
    const int col = from.col + k, cells = RuneCells(r, cell, tab), x = cell - left;
    cell += cells;
    if (cells == 0) {
      if (last >= 0) p.Combine(gutter + last, row, r);
      continue;
    }
    last = -1;
    if (x + cells <= 0) continue;
    while (nextMatch < matches.size() && matches[nextMatch].second <= col) ++nextMatch;
    const bool matched = nextMatch < matches.size() && matches[nextMatch].first <= col;
    const bool shown = !highlighted_.empty() && inHighlight(col);
    const Style& style = selFrom <= col && col < selTo    ? styles.selection
                         : matched                         ? styles.match
                         : shown && classes_[k] != noClass ? styles.syntaxOnHighlight[classes_[k]]
                         : shown                           ? styles.highlight
                         : classes_[k] != noClass          ? coloured[classes_[k]]
                                                           : base;
    if (r != U'\t' && x >= 0 && x + cells <= width) {
      p.SetCell(gutter + x, row, r, style);
      last = x;
    } else {
      // A tab, or a wide character cut by an edge of the text area: blanks in its style.
      for (int c = std::max(x, 0); c < std::min(x + cells, width); ++c) p.SetCell(gutter + c, row, U' ', style);
    }
  }
  // Past the right edge only the width of a short line is still wanted.
  for (; k < count; ++k) cell += RuneCells(runes[k], cell, tab);
  if (n <= LineCells::longLine) lineWidth = cell;
  if (selectedBreak && lineWidth - left_ >= 0 && lineWidth - left_ < width) {
    p.SetCell(gutter + lineWidth - left_, row, U' ', styles.selection);
  }
  return lineWidth;
}

}  // namespace zg::editor
