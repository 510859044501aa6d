#include "ui/text_wrap.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

namespace {

// No path on this system is longer; a longer word is something else.
constexpr std::size_t maxPathBytes = 4096;
// The fewest cells a shortened path beside its label shows ("…/" and a little of its name).
constexpr int minPathCells = 8;

// Measured as a label is drawn. LabelWidth leaves out "~", which a message shows as it is.
int cells(std::string_view text) {
  return LabelWidth(text) + static_cast<int>(std::count(text.begin(), text.end(), '~'));
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

// Calls f with each blank-separated word of a line.
template <typename F>
void forEachWord(std::string_view line, F f) {
  std::size_t pos = 0;
  while ((pos = line.find_first_not_of(' ', pos)) != std::string_view::npos) {
    std::size_t end = std::min(line.find(' ', pos), line.size());
    f(line.substr(pos, end - pos));
    pos = end;
  }
}

// Calls f(gap, unit, label) with each blank-separated word of a line and the blanks before it.
// A line's first word ending in a colon labels what follows: it and the next word make one
// unit, label being its length, so that a report's "Server: /a/path" is measured and placed as
// one. Otherwise label is 0.
template <typename F>
void forEachUnit(std::string_view line, F f) {
  std::vector<std::string_view> words;
  forEachWord(line, [&](std::string_view word) { words.push_back(word); });
  std::size_t end = std::min(line.find_first_not_of(' '), line.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::size_t start = static_cast<std::size_t>(words[i].data() - line.data());
    std::string_view unit = words[i];
    std::size_t label = 0;
    if (i == 0 && words.size() > 1 && unit.ends_with(':')) {
      label = unit.size();
      unit = line.substr(start, static_cast<std::size_t>(words[1].data() - words[0].data()) + words[1].size());
      ++i;
    }
    f(line.substr(end, start - end), unit, label);
    end = start + unit.size();
  }
}

// Bytes of the longest head of text that fits in width cells; at least one character.
std::size_t headFitting(std::string_view text, int width) {
  std::size_t end = 0;
  int used = 0;
  while (end < text.size()) {
    std::size_t size = unicode::DecodeRune(text, end).size;
    int w = cells(text.substr(end, size));
    if (end > 0 && used + w > width) break;
    used += w;
    end += size;
  }
  return end;
}

// Where the longest tail of text that fits in width cells begins.
std::size_t tailFitting(std::string_view text, int width) {
  std::size_t start = text.size();
  int used = 0;
  while (start > 0) {
    std::size_t prev = start - 1;
    while (prev > 0 && (static_cast<unsigned char>(text[prev]) & 0xC0) == 0x80) --prev;
    int w = cells(text.substr(prev, start - prev));
    if (used + w > width) break;
    used += w;
    start = prev;
  }
  return start;
}

bool looksLikePath(std::string_view word) {
  return word.size() <= maxPathBytes && word.find('/') != std::string_view::npos;
}

// Wraps one line of a message, appending the lines it makes to out.
class LineWrapper {
 public:
  LineWrapper(int width, int indent, std::vector<std::string>& out)
      : width_(width), indent_(indent), out_(out), current_(static_cast<std::size_t>(indent), ' '),
        used_(indent) {}

  // A word, or a labelled unit (see forEachUnit).
  void Add(std::string_view gap, std::string_view word, std::size_t label = 0) {
    int w = cells(word);
    int g = static_cast<int>(gap.size());
    if (hasWord_ && used_ + g + w <= width_) {
      current_.append(gap).append(word);
      used_ += g + w;
      return;
    }
    if (hasWord_) newLine();
    int room = width_ - used_;
    if (label > 0 && w > room) {
      // Too wide for a line: a path keeps its label and shows its end; anything else wraps
      // after the label.
      std::size_t valueStart = word.find_first_not_of(' ', label);
      std::string_view labelled = word.substr(0, valueStart), value = word.substr(valueStart);
      int after = room - cells(labelled);
      if (looksLikePath(value) && after >= minPathCells) {
        append(labelled, cells(labelled));
        std::string shown = ShortenPath(value, after);
        append(shown, cells(shown));
        hasWord_ = true;
        return;
      }
      Add({}, word.substr(0, label));
      Add(labelled.substr(label), value);
      return;
    }
    hasWord_ = true;
    if (w <= room) {
      append(word, w);
    } else if (looksLikePath(word)) {
      std::string shown = ShortenPath(word, room);
      append(shown, cells(shown));
    } else {
      breakOver(word, room);
    }
  }

  void Finish() { out_.push_back(std::move(current_)); }

 private:
  void append(std::string_view text, int w) {
    current_.append(text);
    used_ += w;
  }
  void newLine() {
    out_.push_back(std::move(current_));
    current_.assign(static_cast<std::size_t>(indent_), ' ');
    used_ = indent_;
  }
  // A word no line can hold goes on over as many lines as it takes.
  void breakOver(std::string_view word, int room) {
    for (;;) {
      std::size_t head = headFitting(word, room);
      if (head == word.size()) break;
      current_.append(word.substr(0, head));
      newLine();
      word.remove_prefix(head);
      room = width_ - indent_;
    }
    append(word, cells(word));
  }

  const int width_;
  const int indent_;
  std::vector<std::string>& out_;
  std::string current_;
  int used_;
  bool hasWord_ = false;
};

}  // namespace

TextExtent MeasureText(std::string_view text) {
  TextExtent extent;
  for (std::string_view line : splitLines(text)) {
    extent.widestLine = std::max(extent.widestLine, cells(line));
    forEachUnit(line, [&](std::string_view, std::string_view unit, std::size_t) {
      extent.widestWord = std::max(extent.widestWord, cells(unit));
    });
  }
  return extent;
}

std::vector<std::string> WrapText(std::string_view text, int width) {
  width = std::max(width, 1);
  std::vector<std::string> out;
  for (std::string_view line : splitLines(text)) {
    std::size_t blanks = std::min(line.find_first_not_of(' '), line.size());
    bool indented = blanks < line.size() && static_cast<int>(blanks) * 2 < width;
    int indent = indented ? static_cast<int>(blanks) : 0;
    LineWrapper wrapper(width, indent, out);
    forEachUnit(line, [&](std::string_view gap, std::string_view unit, std::size_t label) {
      wrapper.Add(gap, unit, label);
    });
    wrapper.Finish();
  }
  return out;
}

int TextCells(std::string_view text, int limit) {
  int used = 0;
  for (std::size_t i = 0; i < text.size() && used < limit;) {
    auto d = unicode::DecodeRune(text, i);
    used += unicode::DisplayWidth(d.rune);
    i += d.size;
  }
  return std::min(used, limit);
}

std::string ShortenPath(std::string_view path, int width) {
  if (cells(path) <= width) return std::string(path);
  if (width <= 1) return width == 1 ? "…" : "";
  std::size_t from = tailFitting(path, width - 1);
  std::size_t slash = path.find('/', from);
  if (slash != std::string_view::npos && slash + 1 < path.size()) from = slash;
  return "…" + std::string(path.substr(from));
}

}  // namespace zg::ui
