// Search patterns, texts and replacements from arbitrary bytes: the input's first line is the
// pattern, its second the replacement, the rest the text, and its first byte picks the options.
// Compiling never crashes; every match lies inside the text, on one line, in order; replacing
// every match in a buffer of the text is one undo step that gives the text back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "search/buffer_matches.hpp"
#include "search/matcher.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t first = input.find('\n');
  if (first == std::string_view::npos) return 0;
  std::size_t second = input.find('\n', first + 1);
  if (second == std::string_view::npos) return 0;
  zg::search::Query q{std::string(input.substr(0, first)), (data[0] & 1) != 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
  std::string_view replacement = input.substr(first + 1, second - first - 1);
  std::string_view text = input.substr(second + 1);
  auto matcher = zg::search::Matcher::Compile(q);
  if (!matcher) {
    if (matcher.error().Message().empty()) std::abort();
    return 0;
  }
  std::size_t last = 0;
  std::string scratch;
  bool any = false;
  matcher->ForEach(text, [&](zg::search::Span m) {
    if (m.Start < last || m.End < m.Start || m.End > text.size()) std::abort();
    if (text.substr(m.Start, m.End - m.Start).find('\n') != std::string_view::npos) std::abort();
    last = m.End;
    any = true;
    return true;
  });
  if (any && !matcher->MayMatch(text, scratch)) std::abort();
  zg::buffer::Buffer buf;
  buf.SetText(text);
  std::string before = buf.Text();
  if (zg::search::ReplaceAll(buf, *matcher, replacement) > 0) {
    if (!buf.Undo() || buf.Text() != before) std::abort();
  }
  return 0;
}
