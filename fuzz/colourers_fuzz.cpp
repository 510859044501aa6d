// Every colourer over arbitrary bytes: no crash, exactly one span list per line, spans inside
// their line and within the colouring limit, non-empty and in order; and a cache brought up to
// date after an edit gives what colouring the whole edited text gives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gololang/colourer.hpp"
#include "syntax/cache.hpp"
#include "syntax/lines.hpp"
#include "syntax/registry.hpp"

namespace {

using namespace zg::syntax;

[[noreturn]] void fail(const Language& language, const char* what, std::size_t line) {
  std::fprintf(stderr, "%s: %s at line %zu\n", language.c_str(), what, line);
  std::abort();
}

void checkColouring(const Language& language, const std::vector<std::u32string>& lines, const Colouring& c) {
  if (c.size() != lines.size()) fail(language, "wrong number of span lists", c.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::int64_t end = 0;
    for (const Span& s : c[i]) {
      if (s.Start < end || s.Start >= s.End || s.End > static_cast<std::int64_t>(lines[i].size()) ||
          s.End > MaxColouredColumns) {
        fail(language, "span out of order, empty, outside its line or past the limit", i);
      }
      end = s.End;
    }
  }
}

std::int64_t lineOf(std::string_view text, std::size_t offset) {
  return std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (zg::gololang::Register(), true);
  (void)registered;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first five bytes, when there are that many, describe an edit of the rest: where it
  // starts, how much it removes, how much of the text it inserts again, and the window to
  // bring up to date afterwards; and, when the fifth is not zero, a run of that many fewer
  // letters than the colouring limit put in front, so that the first line's constructs fall
  // on either side of the limit.
  std::string_view params = input.substr(0, std::min<std::size_t>(5, input.size()));
  auto param = [&](std::size_t i) { return i < params.size() ? static_cast<std::uint8_t>(params[i]) : 0U; };
  std::string text(param(4) == 0 ? 0 : static_cast<std::size_t>(MaxColouredColumns) - param(4), 'x');
  text += input.substr(params.size());
  std::size_t at = text.size() * param(0) / 256;
  std::size_t removed = std::min<std::size_t>(param(1) % 16, text.size() - at);
  std::string inserted = text.substr(text.size() * param(2) / 256, param(1) / 16);
  std::string edited = text.substr(0, at) + inserted + text.substr(at + removed);

  std::vector<std::u32string> before = SplitLines(text);
  std::vector<std::u32string> after = SplitLines(edited);
  TextLines beforeLines(text);
  TextLines afterLines(edited);
  auto n = static_cast<std::int64_t>(after.size());
  std::int64_t from = n * param(3) / 256;
  std::int64_t to = std::min<std::int64_t>(n, from + 1 + param(3) % 40);

  for (const Language& language : Registered()) {
    Colouring whole = Highlight(language, text);
    checkColouring(language, before, whole);
    Colouring wholeEdited = Highlight(language, edited);
    checkColouring(language, after, wholeEdited);

    Cache cache(language);
    cache.Update(beforeLines, 0, static_cast<std::int64_t>(before.size()));
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (!std::ranges::equal(cache.Line(static_cast<std::int64_t>(i)), whole[i])) fail(language, "cache differs", i);
    }
    std::int64_t first = lineOf(text, at);
    std::int64_t endNew = lineOf(edited, at + inserted.size()) + 1;
    std::int64_t endOld = lineOf(text, at + removed) + 1;
    cache.Invalidate(first, endNew, endNew - endOld);
    cache.Update(afterLines, from, to);
    for (std::int64_t i = from; i < to; ++i) {
      if (!std::ranges::equal(cache.Line(i), wholeEdited[static_cast<std::size_t>(i)])) {
        fail(language, "cache differs after an edit", static_cast<std::size_t>(i));
      }
    }
    cache.Update(afterLines, 0, n);
    for (std::int64_t i = 0; i < n; ++i) {
      if (!std::ranges::equal(cache.Line(i), wholeEdited[static_cast<std::size_t>(i)])) {
        fail(language, "cache differs after an edit", static_cast<std::size_t>(i));
      }
    }
  }
  return 0;
}
