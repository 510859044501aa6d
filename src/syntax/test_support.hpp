#pragma once
// Helpers shared by the tests of the colourers and of the colouring cache.

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "syntax/cache.hpp"
#include "syntax/lines.hpp"
#include "syntax/registry.hpp"

namespace zg::syntax::testing {

// Renders a line with each span as «class:text» and the rest as it is. A span that is empty,
// reversed, outside the line or starts before the previous one ends is rendered as an error
// mark, so it can never match an expected rendering.
inline std::string Markup(std::u32string_view line, std::span<const Span> spans) {
  std::string out;
  std::int64_t pos = 0;
  auto len = static_cast<std::int64_t>(line.size());
  for (const Span& s : spans) {
    if (s.Start < pos || s.Start >= s.End || s.End > len) {
      out += fmt::format("«!bad span {}-{} {}»", s.Start, s.End, String(s.Class));
      continue;
    }
    out += unicode::Encode(line.substr(pos, s.Start - pos));
    out += fmt::format("«{}:{}»", String(s.Class), unicode::Encode(line.substr(s.Start, s.End - s.Start)));
    pos = s.End;
  }
  out += unicode::Encode(line.substr(pos));
  return out;
}

// The rendering of every line of a colouring of `text`, joined by line feeds.
inline std::string Markup(std::string_view text, const Colouring& colouring) {
  std::vector<std::u32string> lines = SplitLines(text);
  if (lines.size() != colouring.size()) {
    return fmt::format("«!{} span lists for {} lines»", colouring.size(), lines.size());
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += Markup(lines[i], colouring[i]);
  }
  return out;
}

inline std::string HighlightMarkup(const Language& language, std::string_view text) {
  return Markup(text, Highlight(language, text));
}

// A text and its expected rendering, one line of rendering per line of text.
struct ColourCase {
  std::string text;
  std::string want;
};

// Pieces random texts are made of: the openers and closers of every construct that crosses a
// line, in every language, with ordinary text, blanks, line breaks and non-ASCII text.
inline constexpr std::string_view textPieces[] = {
    "\n", "\n", "\n", " ", "  ", "\t", "x", "name", "import a.b", "function f", "print(1)", "12",
    "1.5e3", "\"", "'", "`", "\\", "#", "----", "\"\"\"", "'''", "/*", "*/", "//", "<!--", "-->",
    "<![CDATA[", "]]>", "<a href=\"x\">", "</a>", "&amp;", "```", "~~~", "```golo", "- ", "* ",
    "key: ", "key: |", "  ", "    ", ">", "|", "[t]", "a = ", "$(", ")", "${x}", "**", "_",
    "[l](u)", "\r\n", "é", "😀", "\xff", "FROM x AS y", "RUN \\",
};

// Applies random edits to random texts in `language`, bringing a cache up to date over random
// windows after each batch, and compares what the cache gives with colouring the whole text.
// Returns a description of the first difference, or an empty string.
inline std::string IncrementalDivergence(const Language& language, std::uint32_t seed, int rounds) {
  std::mt19937 rng(seed);
  auto pick = [&](std::int64_t n) { return n <= 0 ? std::int64_t{0} : static_cast<std::int64_t>(rng() % n); };
  auto randomText = [&](std::int64_t pieces) {
    std::string t;
    for (std::int64_t i = 0; i < pieces; ++i) {
      // Now and then a run that takes its line to just short of the colouring limit, so that
      // the pieces after it fall on either side of the limit.
      if (pick(80) == 0) {
        t.append(static_cast<std::size_t>(MaxColouredColumns - pick(24)), 'x');
      } else {
        t += textPieces[pick(std::size(textPieces))];
      }
    }
    return t;
  };
  auto lineOf = [](std::string_view t, std::int64_t offset) {
    return static_cast<std::int64_t>(std::count(t.begin(), t.begin() + offset, '\n'));
  };

  std::string text = randomText(pick(80));
  Cache cache(language);
  for (int round = 0; round < rounds; ++round) {
    std::string history;
    for (std::int64_t e = 1 + pick(3); e > 0; --e) {
      auto size = static_cast<std::int64_t>(text.size());
      std::int64_t a = pick(size + 1);
      std::int64_t b = a + pick(std::min<std::int64_t>(size - a, 12) + 1);
      std::string insert = randomText(pick(4));
      // Some edits replace whole lines, which can be described exactly: no line changed,
      // lines only added or removed.
      bool wholeLines = pick(4) == 0;
      if (wholeLines) {
        auto lineStart = [&](std::int64_t i) {
          while (i > 0 && text[i - 1] != '\n') --i;
          return i;
        };
        a = lineStart(a);
        b = std::max(a, lineStart(b));
        if (!insert.empty() && insert.back() != '\n') insert += '\n';
      }
      std::string next = text.substr(0, a) + insert + text.substr(b);
      std::int64_t first = lineOf(text, a);
      std::int64_t endOld = lineOf(text, b) + 1;
      std::int64_t endNew = lineOf(next, a + static_cast<std::int64_t>(insert.size())) + 1;
      if (wholeLines) {
        endOld = lineOf(text, b);
        endNew = lineOf(next, a + static_cast<std::int64_t>(insert.size()));
      }
      std::int64_t delta = endNew - endOld;
      // Callers may describe an edit more widely than it was.
      if (pick(4) == 0) first = std::max<std::int64_t>(0, first - 1 - pick(3));
      if (pick(4) == 0) endNew = std::min(endNew + 1 + pick(3), lineOf(next, next.size()) + 1);
      if (pick(20) == 0) {
        cache.InvalidateAll();
        history += " all";
      } else {
        cache.Invalidate(first, endNew, delta);
        history += fmt::format(" ({},{},{})", first, endNew, delta);
      }
      text = std::move(next);
    }
    TextLines lines(text);
    Colouring expected = Highlight(language, text);
    for (std::int64_t w = 1 + pick(2); w > 0; --w) {
      std::int64_t from = pick(lines.LineCount());
      std::int64_t to = std::min(lines.LineCount(), from + 1 + pick(12));
      cache.Update(lines, from, to);
      for (std::int64_t i = 0; i < lines.LineCount(); ++i) {
        std::span<const Span> got = cache.Line(i);
        bool inWindow = i >= from && i < to;
        if ((inWindow || !got.empty()) && !std::ranges::equal(got, expected[i])) {
          std::u32string line;
          lines.CopyLine(i, line, SIZE_MAX);
          return fmt::format("{} seed {} round {} edits{} window [{},{}) line {}: cache {} whole {}\ntext: {:?}",
                             language, seed, round, history, from, to, i, Markup(line, got),
                             Markup(line, expected[i]), text);
        }
      }
    }
  }
  return {};
}

}  // namespace zg::syntax::testing
