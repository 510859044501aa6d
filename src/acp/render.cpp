/*
 * Turns a conversation's entries into styled lines for a view of a given width. Lines renders
 * everything at once, while RenderedLines keeps the lines of each entry and lets Update render
 * again just what changed, unless a reset or a new width calls for the whole. Both make one
 * Renderer per entry, which numbers regions within that entry; Lines and All then shift those
 * numbers into one running count. Agent messages and tool output are split at their fences first,
 * and their prose is wrapped, while code and diff bodies keep their line lengths. Update has to
 * run before a lookup by line, because it fills the starts that lookups search.
 */
#include "acp/render.hpp"

#include <array>
#include <utility>

#include "acp/diff.hpp"
#include "acp/summary.hpp"
#include "platform/unicode.hpp"
#include "syntax/registry.hpp"

namespace zg::acp {

namespace {

constexpr std::string_view headingMark = "\u2023 ";
constexpr std::string_view keywordStyle = "syntax.keyword";
constexpr std::string_view commentStyle = "syntax.comment";
constexpr std::string_view typeStyle = "syntax.type";
constexpr std::string_view errorStyle = "diagnostic.error";
constexpr std::string_view addedStyle = "diff.added";
constexpr std::string_view removedStyle = "diff.removed";

// Looked up after the fence's word is lowercased, so the left side must be lowercase. The right
// side is still checked with syntax::Lookup, and a name unknown there gives plain code.
constexpr std::array<std::pair<std::string_view, std::string_view>, 11> fenceAliases = {{
    {"golang", "go"},
    {"sh", "bash"},
    {"shell", "bash"},
    {"zsh", "bash"},
    {"console", "bash"},
    {"js", "javascript"},
    {"mjs", "javascript"},
    {"yml", "yaml"},
    {"md", "markdown"},
    {"docker", "dockerfile"},
    {"containerfile", "dockerfile"},
}};

// Gives one more line than there are newlines, so the result is never empty: "" gives one empty
// line and "a\n" gives "a" and "". Callers rely on this when they take back(). The views point
// into text, which must outlive them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    std::size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) return lines;
    text.remove_prefix(nl + 1);
  }
}

std::string join(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out.append(lines[i]);
  }
  return out;
}

// As much of text as fits in width cells.
std::string cut(std::string_view text, int width) {
  std::size_t i = 0;
  // The width is tested before i moves, so a wide character that would cross the edge is left out
  // whole: two characters of 2 cells each in a width of 3 keep just the first. Marks of no width
  // that follow a full row are still kept.
  for (int cells = 0; i < text.size();) {
    auto d = unicode::DecodeRune(text, i);
    cells += unicode::DisplayWidth(d.rune);
    if (cells > width) break;
    i += d.size;
  }
  return std::string(text.substr(0, i));
}

// The fence must hold at least its three backticks, which SplitBlocks checks. "```Shell" becomes
// "shell", then "bash". A missing or unknown language gives an empty one, which code() takes as a
// sign not to highlight.
syntax::Language fenceLanguage(std::string_view fence) {
  std::string word = unicode::ToLower(unicode::TrimSpace(fence.substr(3)));
  for (const auto& [alias, language] : fenceAliases) {
    if (word == alias) {
      word = language;
      break;
    }
  }
  if (word.empty() || syntax::Lookup(word) == nullptr) return {};
  return word;
}

// Builds the lines of one entry, numbering its regions from 0; the empty line before every
// entry but the first has region -1.
class Renderer {
 public:
  // Keeps a reference to expanded, so the callback must outlive the renderer.
  Renderer(int width, std::uint64_t number, const ExpandedDiffs& expanded)
      : width_(width), number_(number), expanded_(expanded) {}

  // Moves the collected lines out at the end while the region count stays, so a Renderer serves
  // for one entry only.
  std::vector<Line> Entry(const acp::Entry& entry, std::string_view agentName, bool first) {
    if (!first) out_.push_back(Line{"", "", {}, -1});
    switch (entry.Kind) {
      case EntryUser:
        heading(entry.Speaker.empty() ? "You" : entry.Speaker, keywordStyle);
        prose(entry.Text, "", false);
        break;
      case EntryAgent:
        heading(entry.Speaker.empty() ? std::string(agentName) : entry.Speaker, keywordStyle);
        blocks(entry.Text, "");
        break;
      case EntryThought:
        emit(std::string(headingMark) + "thinking", commentStyle, {}, false);
        prose(entry.Text, commentStyle, false);
        break;
      case EntryTool:
        tool(entry);
        break;
      case EntryPlan:
        emit(std::string(headingMark) + "plan", keywordStyle, {}, false);
        for (const PlanEntry& step : entry.Plan) {
          // A status other than the two tested, including an empty one, shows as an open box.
          std::string_view box = step.Status == "completed" ? "[x]" : step.Status == "in_progress" ? "[~]" : "[ ]";
          emit(cut(fmt::format("  {} {}", box, OneLine(step.Content)), width_), commentStyle, {}, false);
        }
        break;
      case EntryNotice:
        prose(entry.Text, errorStyle, false);
        break;
    }
    return std::move(out_);
  }

 private:
  // The first line opens region 0 even when newRegion is false, so an entry that starts with prose
  // and no heading is still numbered properly. The returned reference holds only until the next
  // emit, which may move the lines in memory.
  Line& emit(std::string text, std::string_view style, syntax::SpanList spans, bool newRegion) {
    if (region_ < 0 || newRegion) ++region_;
    out_.push_back(Line{std::move(text), std::string(style), std::move(spans), region_});
    return out_.back();
  }

  void heading(const std::string& who, std::string_view style) {
    emit(std::string(headingMark) + who, style, {}, false);
  }

  void prose(std::string_view text, std::string_view style, bool newRegion) {
    if (width_ <= indent) return;
    bool first = true;
    for (std::string& line : Wrap(text, width_ - indent)) {
      // Only the first row may open a region; the other rows of the same text must stay in it.
      emit("  " + line, style, {}, newRegion && first);
      first = false;
    }
  }

  // A message, or a tool's output: prose and fenced code, each block a region of its own.
  void blocks(std::string_view text, std::string_view proseStyle) {
    for (const Block& block : SplitBlocks(text)) {
      if (block.Code) {
        code(block);
      } else {
        prose(block.Text, proseStyle, true);
      }
    }
  }

  void code(const Block& block) {
    std::string text = block.Text;
    // Each pass removes one carriage return and searches again, so several before a newline all
    // go. It must come before the split, whose views point into text, and before highlighting, so
    // that span offsets match the lines shown.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    std::vector<std::string_view> lines = splitLines(text);
    if (lines.back().empty()) lines.pop_back();
    syntax::Colouring colours;
    // Without a language colours stays empty, and the bounds check below then leaves the lines
    // without spans.
    if (!block.Language.empty()) colours = syntax::Highlight(block.Language, join(lines) + "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      syntax::SpanList spans;
      if (i < colours.size()) {
        for (syntax::Span span : colours[i]) {
          // Spans count from the start of the code line, but the line is shown behind two spaces,
          // so both ends move by the indent.
          span.Start += indent;
          span.End += indent;
          spans.push_back(span);
        }
      }
      emit("  " + std::string(lines[i]), "", std::move(spans), i == 0);
    }
  }

  void tool(const acp::Entry& entry) {
    std::string heading = std::string(headingMark) + (entry.Speaker.empty() ? "tool" : entry.Speaker);
    if (!entry.Detail.empty()) heading += "  " + entry.Detail;
    std::string_view mark = entry.Status == "completed"     ? "\u2713 done"
                            : entry.Status == "failed"      ? "\u2717 failed"
                            : entry.Status == "in_progress" ? "\u2026 running"
                                                            : "\u2026 waiting";
    heading += "  ";
    heading += mark;
    emit(cut(heading, width_), entry.Status == "failed" ? errorStyle : typeStyle, {}, false);
    // A call without output shows as its heading alone.
    if (!entry.Text.empty()) blocks(entry.Text, commentStyle);
    for (std::size_t i = 0; i < entry.Diffs.size(); ++i) diff(entry.Diffs[i], static_cast<int>(i));
    // The end of its terminals' screens, as they show it: not wrapped, cut at the view's edge.
    for (std::size_t i = 0; i < entry.TerminalLines.size(); ++i) {
      emit("  " + entry.TerminalLines[i], commentStyle, {}, i == 0);
    }
  }

  // A file's change: its path and counts, then the compact diff unless it is long and not
  // expanded. The whole is one region, tagged so that the view can expand and open it.
  void diff(const FileDiff& d, int index) {
    // A missing old text compares as an empty one. Only the title tells them apart: "new file"
    // appears when it is missing, not when it is empty.
    UnifiedDiff u = CompareTexts(d.OldText.value_or(""), d.NewText);
    int body = 0;
    // Counts the rows the body would take, a header for each hunk plus its lines: hunks of 7 and 5
    // lines make 14. The title is not counted.
    for (const Hunk& h : u.Hunks) body += 1 + static_cast<int>(h.Lines.size());
    bool whole = body <= diffInlineLines || (expanded_ && expanded_(number_, index));
    std::string title = fmt::format("  {}{}  +{} \u2212{}", d.OldText ? "" : "new file ", d.Path, u.Added, u.Removed);
    if (!whole) title += "  (Enter shows the diff)";
    auto tag = [&](Line& line) {
      line.Entry = static_cast<std::int64_t>(number_);
      line.Diff = index;
    };
    tag(emit(cut(title, width_), typeStyle, {}, true));
    if (!whole) return;
    for (const Hunk& h : u.Hunks) {
      tag(emit("  " + h.Header(), commentStyle, {}, false));
      for (const DiffLine& l : h.Lines) {
        std::string_view style = l.Mark == '+' ? addedStyle : l.Mark == '-' ? removedStyle : std::string_view();
        tag(emit(std::string("  ") + l.Mark + l.Text, style, {}, false));
      }
    }
  }

  int width_;
  std::uint64_t number_;
  const ExpandedDiffs& expanded_;
  std::vector<Line> out_;
  int region_ = -1;
};

}  // namespace

namespace {

// Lines of entries rendered alone, numbered on from next as Lines numbers them.
void appendNumbered(std::vector<Line>& out, const std::vector<Line>& entry, int& next) {
  if (entry.empty()) return;
  int last = -1;
  for (const Line& line : entry) {
    Line l = line;
    // A leading empty line takes a region of its own and pushes the others up by one. With next at
    // 4, regions -1, 0, 0, 1 become 4, 5, 5, 6 and next becomes 7; without the empty line, 0, 0, 1
    // become 4, 4, 5.
    l.Region = next + (line.Region < 0 ? 0 : line.Region + (entry.front().Region < 0 ? 1 : 0));
    last = std::max(last, l.Region);
    out.push_back(std::move(l));
  }
  next = last + 1;
}

}  // namespace

std::vector<Line> Lines(const std::vector<Entry>& entries, std::string_view agentName, int width,
                        const ExpandedDiffs& expanded) {
  std::vector<Line> out;
  int next = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    appendNumbered(out, Renderer(width, i, expanded).Entry(entries[i], agentName, i == 0), next);
  }
  return out;
}

void RenderedLines::Update(const TranscriptCopy& copy, int width, const ExpandedDiffs& expanded) {
  // The lowest entry whose lines may have changed; starts before it stay valid and are not
  // computed again.
  std::size_t from = entries_.size();
  auto render = [&](std::size_t i) {
    entries_[i] = Renderer(width, copy.Dropped + i, expanded).Entry(copy.Entries[i], copy.AgentName, i == 0);
    from = std::min(from, i);
  };
  if (!copy.Reset && width == width_ && copy.Dropped > dropped_) {
    // The oldest entries went: their lines go, and what follows keeps its rendering.
    std::size_t gone = std::min<std::uint64_t>(copy.Dropped - dropped_, entries_.size());
    entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(gone));
    dropped_ = copy.Dropped;
    from = 0;
  }
  // After the step above dropped_ matches, so this is reached by a reset, another width or a
  // Dropped that went down. Each of these makes the kept lines useless.
  if (copy.Reset || width != width_ || copy.Dropped != dropped_) {
    entries_.assign(copy.Entries.size(), {});
    for (std::size_t i = 0; i < copy.Entries.size(); ++i) render(i);
    from = 0;
    width_ = width;
    dropped_ = copy.Dropped;
    invalid_.clear();
  } else {
    // Entries added here hold no lines until Changed or invalid_ names them.
    entries_.resize(copy.Entries.size());
    for (std::size_t i : copy.Changed) {
      if (i < entries_.size()) render(i);
    }
    // These are numbers counted from the conversation's start, so they survive dropping. With 10
    // dropped and 5 kept, 12 renders index 2 and 9 is passed over; testing against dropped_ first
    // keeps the unsigned subtraction from wrapping.
    for (std::uint64_t number : std::exchange(invalid_, {})) {
      if (number >= dropped_ && number - dropped_ < entries_.size()) render(number - dropped_);
    }
  }
  // starts_[i] is the index of entry i's first line, and one extra element at the end holds the
  // total.
  starts_.resize(entries_.size() + 1);
  if (from == 0) starts_[0] = 0;
  for (std::size_t i = from; i < entries_.size(); ++i) starts_[i + 1] = starts_[i] + entries_[i].size();
}

std::size_t RenderedLines::entryOf(std::size_t line) const {
  auto after = std::upper_bound(starts_.begin(), starts_.end(), line);
  return static_cast<std::size_t>(after - starts_.begin()) - 1;
}

const Line& RenderedLines::operator[](std::size_t i) const {
  std::size_t e = entryOf(i);
  return entries_[e][i - starts_[e]];
}

bool RenderedLines::SameRegion(std::size_t i, std::size_t j) const {
  // Region numbers begin again in each entry, so equal numbers mean the same region only within
  // one entry.
  return entryOf(i) == entryOf(j) && (*this)[i].Region == (*this)[j].Region;
}

std::vector<Line> RenderedLines::All() const {
  std::vector<Line> out;
  int next = 0;
  for (const std::vector<Line>& entry : entries_) {
    appendNumbered(out, entry, next);
  }
  return out;
}

std::vector<std::string> Wrap(std::string_view text, int width) {
  std::vector<std::string> out;
  if (width <= 0) return out;
  for (std::string_view line : splitLines(text)) {
    std::u32string runes = unicode::Decode(line);
    std::size_t start = 0;  // what remains is runes[start:]
    // Rows are measured in cells; a wide character never splits, and one wider than the
    // whole row still gets a row of its own.
    for (std::size_t fit; (fit = unicode::FitWidth(std::u32string_view(runes).substr(start), width)) <
                          runes.size() - start;) {
      std::size_t cutAt = std::max<std::size_t>(fit, 1);
      // Starts at the character just past the row, so a word that fills the row exactly stays
      // whole: "hello world" at width 5 gives "hello" and "world". Without a space the row is cut
      // where it is full. Stopping at 1 and the minimum of 1 above ensure that each round moves
      // on.
      for (std::size_t p = fit; p >= 1; --p) {
        if (runes[start + p] == U' ') {
          cutAt = p;
          break;
        }
      }
      std::size_t end = start + cutAt;
      // Spaces around the cut belong to neither row: "ab   cd" at width 4 gives "ab" and "cd".
      std::size_t pieceEnd = end;
      while (pieceEnd > start && runes[pieceEnd - 1] == U' ') --pieceEnd;
      out.push_back(unicode::Encode(std::u32string_view(runes).substr(start, pieceEnd - start)));
      start = end;
      while (start < runes.size() && runes[start] == U' ') ++start;
    }
    // An empty line still gives an empty row, but a line whose trailing spaces were all skipped
    // after a cut gives no extra one.
    if (start < runes.size() || start == 0) out.push_back(unicode::Encode(std::u32string_view(runes).substr(start)));
  }
  return out;
}

std::vector<Block> SplitBlocks(std::string_view text) {
  std::vector<Block> blocks;
  std::vector<std::string_view> collected;
  bool inCode = false;
  syntax::Language language;
  for (std::string_view line : splitLines(text)) {
    std::string_view trimmed = unicode::TrimSpace(line);
    // Indented fences count too, and each one switches between prose and code, whatever follows
    // its backticks.
    if (trimmed.size() < 3 || !trimmed.starts_with("```")) {
      collected.push_back(line);
      continue;
    }
    // Uses language and inCode as they were before this fence, so it must come before the switch.
    // Two fences in a row give no block between them.
    if (!collected.empty()) blocks.push_back(Block{inCode ? language : "", inCode, join(collected)});
    collected.clear();
    inCode = !inCode;
    language = inCode ? fenceLanguage(trimmed) : syntax::Language();
  }
  // Text that ends before its closing fence gives the rest as code.
  if (!collected.empty()) blocks.push_back(Block{inCode ? language : "", inCode, join(collected)});
  return blocks;
}

}  // namespace zg::acp
