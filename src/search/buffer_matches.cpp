#include "search/buffer_matches.hpp"

#include "platform/unicode.hpp"

namespace zg::search {

int RuneColumns::At(std::size_t at) {
  while (byte_ < at && byte_ < text_.size()) {
    unsigned char c = static_cast<unsigned char>(text_[byte_]);
    byte_ += c < 0x80 ? 1 : unicode::DecodeRune(text_, byte_).size;
    ++col_;
  }
  return col_;
}

namespace {

// The matches of one line's text, in rune columns.
void lineMatches(std::string_view text, int line, const Matcher& matcher, std::vector<buffer::Range>& out) {
  RuneColumns cols(text);
  matcher.ForEach(text, [&](Span m) {
    int start = cols.At(m.Start);
    out.push_back({{line, start}, {line, cols.At(m.End)}});
    return true;
  });
}

}  // namespace

std::vector<buffer::Range> MatchesOnLine(const buffer::Buffer& buf, int line, const Matcher& matcher) {
  std::vector<buffer::Range> out;
  lineMatches(buf.Line(line), line, matcher, out);
  return out;
}

std::optional<buffer::Range> FindForwards(const buffer::Buffer& buf, const Matcher& matcher, buffer::Position from) {
  from = buf.Clamp(from);
  const int count = buf.LineCount();
  // The rest of from's line, the lines after it, then from the start through from's line.
  for (int step = 0; step <= count; ++step) {
    int line = (from.Line + step) % count;
    std::string text = buf.Line(line);
    RuneColumns cols(text);
    std::optional<buffer::Range> found;
    matcher.ForEach(text, [&](Span m) {
      int start = cols.At(m.Start);
      if (step == 0 && start < from.Col) return true;
      found = buffer::Range{{line, start}, {line, cols.At(m.End)}};
      return false;
    });
    if (found) return found;
  }
  return std::nullopt;
}

std::optional<buffer::Range> FindBackwards(const buffer::Buffer& buf, const Matcher& matcher, buffer::Position from) {
  from = buf.Clamp(from);
  const int count = buf.LineCount();
  std::vector<buffer::Range> matches;
  // From's line up to from, the lines before it, then from the end back through from's line.
  for (int step = 0; step <= count; ++step) {
    int line = ((from.Line - step) % count + count) % count;
    matches.clear();
    lineMatches(buf.Line(line), line, matcher, matches);
    for (auto m = matches.rbegin(); m != matches.rend(); ++m) {
      if (step == 0 && m->End.Col > from.Col) continue;
      return *m;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReplacementAt(const buffer::Buffer& buf, const Matcher& matcher, buffer::Range range,
                                         std::string_view replacement) {
  std::string text = buf.Line(range.Start.Line);
  RuneColumns cols(text);
  Groups groups;
  for (std::size_t from = 0; from <= text.size();) {
    auto m = matcher.Find(text, from, &groups);
    if (!m) return std::nullopt;
    int start = cols.At(m->Start);
    if (start > range.Start.Col) return std::nullopt;
    if (start == range.Start.Col) return matcher.Expand(replacement, groups);
    from = Matcher::After(text, *m);
  }
  return std::nullopt;
}

int ReplaceAll(buffer::Buffer& buf, const Matcher& matcher, std::string_view replacement) {
  // One change per line that has matches: from its first match to the end of its last, with
  // the text between the matches kept. Made from the last line up, so that the lines still to
  // change keep their numbers whatever line breaks the replacements bring.
  struct lineEdit {
    buffer::Range range;
    std::string text;
  };
  std::vector<lineEdit> edits;
  int replaced = 0;
  Groups groups;
  for (int line = 0; line < buf.LineCount(); ++line) {
    std::string text = buf.Line(line);
    std::optional<Span> first, last;
    std::string out;
    for (std::size_t from = 0; from <= text.size();) {
      auto m = matcher.Find(text, from, &groups);
      if (!m) break;
      if (last) out.append(text, last->End, m->Start - last->End);
      out += matcher.Expand(replacement, groups);
      if (!first) first = m;
      last = m;
      ++replaced;
      from = Matcher::After(text, *m);
    }
    if (!first) continue;
    RuneColumns cols(text);
    int start = cols.At(first->Start);
    edits.push_back({{{line, start}, {line, cols.At(last->End)}}, std::move(out)});
  }
  if (edits.empty()) return 0;
  buffer::Position cursor = buf.Cursor();
  buf.BeginUndoGroup();
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) buf.ReplaceRange(e->range.Start, e->range.End, e->text);
  buf.EndUndoGroup();
  buf.SetCursor(cursor);
  return replaced;
}

}  // namespace zg::search
