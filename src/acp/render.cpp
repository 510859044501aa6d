/*
 * Turns the entries of a conversation into indented, styled lines, each carrying the number of the
 * region it is copied with. A Renderer takes the entries in order and passes every line through
 * emit, which does the numbering. Agent text is first cut by SplitBlocks, then its prose goes
 * through Wrap and its code through the highlighter unwrapped. RenderedLines gets the same result
 * piecemeal: it renders changed entries alone and shifts their region numbers, so a change to how
 * Renderer separates or numbers entries must be made in its Update too.
 */
#include "acp/render.hpp"

#include <array>
#include <utility>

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

// Keys are in lower case because fenceLanguage lowers the word before comparing. A target counts
// only if it is registered.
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

// The pieces are views into text, which must outlive them. There is always at least one: "" gives
// one empty line and "a\n" gives "a" and an empty line, so callers may use back() unchecked.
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
  for (int cells = 0; i < text.size();) {
    auto d = unicode::DecodeRune(text, i);
    cells += unicode::DisplayWidth(d.rune);
    // Tested before i moves on, so a wide character that would straddle the edge is left out
    // whole, while zero-width marks after the last character that fits are kept.
    if (cells > width) break;
    i += d.size;
  }
  return std::string(text.substr(0, i));
}

// The fence must start with its three backticks, which SplitBlocks has checked. Everything after
// them is one word: "```YML  " becomes "yml", then "yaml". A word that is not registered gives the
// empty language, so the block stays code but is not coloured.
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

// Builds the lines of a whole transcript, numbering regions as it goes.
class Renderer {
 public:
  explicit Renderer(int width) : width_(width) {}

  void Entry(const acp::Entry& entry, std::string_view agentName) {
    if (started_) emit("", "", {}, true);
    started_ = true;
    // Set after the separating line, since emit clears it; set earlier, it would be used up there
    // and the entry's first line would share the separator's region.
    entryStart_ = true;
    switch (entry.Kind) {
      case EntryUser:
        heading(entry.Speaker.empty() ? "You" : entry.Speaker, keywordStyle);
        prose(entry.Text, "", false);
        break;
      case EntryAgent:
        heading(entry.Speaker.empty() ? std::string(agentName) : entry.Speaker, keywordStyle);
        // Each block starts a region of its own, so a code block can be copied without the prose
        // around it or the heading.
        for (const Block& block : SplitBlocks(entry.Text)) {
          if (block.Code) {
            code(block);
          } else {
            prose(block.Text, "", true);
          }
        }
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
          std::string_view box = step.Status == "completed" ? "[x]" : step.Status == "in_progress" ? "[~]" : "[ ]";
          // A step takes exactly one row: OneLine folds its line breaks and cut drops what passes
          // the width.
          emit(cut(fmt::format("  {} {}", box, OneLine(step.Content)), width_), commentStyle, {}, false);
        }
        break;
      case EntryNotice:
        prose(entry.Text, errorStyle, false);
        break;
    }
  }

  // Leaves the renderer without its lines, so it is called once, after the last entry.
  std::vector<Line> Take() { return std::move(out_); }

 private:
  // The one place where regions advance. region_ starts at -1, so the first line gets 0, and a
  // line that both opens an entry and asks for a new region still advances it by one.
  void emit(std::string text, std::string_view style, syntax::SpanList spans, bool newRegion) {
    if (newRegion || entryStart_) ++region_;
    entryStart_ = false;
    out_.push_back(Line{std::move(text), std::string(style), std::move(spans), region_});
  }

  void heading(const std::string& who, std::string_view style) {
    emit(std::string(headingMark) + who, style, {}, false);
  }

  void prose(std::string_view text, std::string_view style, bool newRegion) {
    // With no cell left beside the indentation the text gives no lines at all, so a notice in a
    // narrow view can vanish entirely.
    if (width_ <= indent) return;
    bool first = true;
    for (std::string& line : Wrap(text, width_ - indent)) {
      // Only the first row may open a region; the rows wrapped from the same text stay with it.
      emit("  " + line, style, {}, newRegion && first);
      first = false;
    }
  }

  void code(const Block& block) {
    std::string text = block.Text;
    // Only the carriage return goes, so the line count stays the same and neither the text shown
    // nor the highlighter sees it.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    std::vector<std::string_view> lines = splitLines(text);
    // A blank last line in the fence is not shown; a block holding just that gives no lines.
    if (lines.back().empty()) lines.pop_back();
    syntax::Colouring colours;
    if (!block.Language.empty()) colours = syntax::Highlight(block.Language, join(lines) + "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      syntax::SpanList spans;
      // Colours may be missing, as for a block without a language, or cover fewer lines than the
      // text.
      if (i < colours.size()) {
        for (syntax::Span span : colours[i]) {
          // The highlighter counts from the code's own first column, but the line shown begins
          // with the indentation: a span from 0 to 4 becomes 2 to 6.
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
    // Any status not named here, the empty one included, reads as waiting.
    std::string_view mark = entry.Status == "completed"     ? "\u2713 done"
                            : entry.Status == "failed"      ? "\u2717 failed"
                            : entry.Status == "in_progress" ? "\u2026 running"
                                                            : "\u2026 waiting";
    heading += "  ";
    heading += mark;
    // The state comes last, so a long title pushes it out of the row; a failed call still shows by
    // its style.
    emit(cut(heading, width_), entry.Status == "failed" ? errorStyle : typeStyle, {}, false);
    // A call without output shows as its heading alone.
    if (!entry.Text.empty()) prose(entry.Text, commentStyle, true);
    // The end of its terminals' screens, as they show it: not wrapped, cut at the view's edge.
    for (std::size_t i = 0; i < entry.TerminalLines.size(); ++i) {
      emit("  " + entry.TerminalLines[i], commentStyle, {}, i == 0);
    }
  }

  int width_;
  std::vector<Line> out_;
  int region_ = -1;
  bool started_ = false;
  bool entryStart_ = false;
};

}  // namespace

std::vector<Line> Lines(const std::vector<Entry>& entries, std::string_view agentName, int width) {
  Renderer renderer(width);
  for (const Entry& entry : entries) renderer.Entry(entry, agentName);
  return renderer.Take();
}

// The reference is to the kept lines and its contents change with the next call.
const std::vector<Line>& RenderedLines::Update(const std::vector<Entry>& entries, std::string_view agentName,
                                               int width) {
  // Both shape the lines of entries that did not change themselves, so nothing kept can be used.
  if (width != width_ || agentName != agentName_) {
    entries_.clear();
    all_.clear();
    width_ = width;
    agentName_ = agentName;
  }
  std::size_t same = 0;
  while (same < entries_.size() && same < entries.size() && entries_[same].entry == entries[same]) ++same;
  if (same == entries.size() && same == entries_.size()) return all_;
  // Everything from the first changed entry is rendered again. Entries are rendered alone and
  // joined as Lines joins them: an empty line of a region of its own between two entries, and
  // each entry's regions counted on from there.
  all_.resize(same < entries_.size() ? entries_[same].start - (same > 0 ? 1 : 0) : all_.size());
  // When entries were only dropped from the end, the loop below has nothing to do and this cut is
  // the whole update.
  entries_.resize(same);
  for (std::size_t i = same; i < entries.size(); ++i) {
    // No lines yet means region 0, even when earlier entries exist but were too narrow to show;
    // Renderer counts the same way.
    int region = all_.empty() ? 0 : all_.back().Region + 1;
    if (i > 0) all_.push_back(Line{"", "", {}, region++});
    // Recorded after the separator is added, which is why the cut above goes one line further
    // back.
    entries_.push_back({entries[i], all_.size()});
    for (Line& line : Lines({entries[i]}, agentName, width)) {
      // An entry rendered alone counts from 0. For notices "a" and "b", "a" has region 0, the
      // separator 1, and "b" moves from 0 to 2.
      line.Region += region;
      all_.push_back(std::move(line));
    }
  }
  return all_;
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
      // At least one character is taken, or a character wider than the row would keep the loop
      // from advancing.
      std::size_t cutAt = std::max<std::size_t>(fit, 1);
      // Looks back from the first character that does not fit, so "abcde fghij" at 5 breaks at the
      // space in position 5. Position 0 is left out, as a break there would take nothing.
      for (std::size_t p = fit; p >= 1; --p) {
        if (runes[start + p] == U' ') {
          cutAt = p;
          break;
        }
      }
      std::size_t end = start + cutAt;
      std::size_t pieceEnd = end;
      while (pieceEnd > start && runes[pieceEnd - 1] == U' ') --pieceEnd;
      out.push_back(unicode::Encode(std::u32string_view(runes).substr(start, pieceEnd - start)));
      start = end;
      while (start < runes.size() && runes[start] == U' ') ++start;
    }
    // Adds the last row, or the single empty row of an empty line. A line of spaces already gave
    // its empty row in the loop and gets no second one.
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
    // A line of three backticks, indented or not, toggles between prose and code and is itself
    // dropped, whatever follows the backticks.
    if (trimmed.size() < 3 || !trimmed.starts_with("```")) {
      collected.push_back(line);
      continue;
    }
    // Fences with nothing between them make no block; a blank line between them makes one with
    // empty text.
    if (!collected.empty()) blocks.push_back(Block{inCode ? language : "", inCode, join(collected)});
    collected.clear();
    inCode = !inCode;
    language = inCode ? fenceLanguage(trimmed) : syntax::Language();
  }
  if (!collected.empty()) blocks.push_back(Block{inCode ? language : "", inCode, join(collected)});
  return blocks;
}

}  // namespace zg::acp
