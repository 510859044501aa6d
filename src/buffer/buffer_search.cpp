// Plain-text search, line by line, with or without case.
#include <array>
#include <cstring>

#include "buffer/buffer.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Lower case of the runes up to U+00FF, all of which stay below U+0100.
const std::array<unsigned char, 256>& narrowLower() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (char32_t r = 0; r < 256; ++r) t[r] = static_cast<unsigned char>(unicode::ToLower(r));
    return t;
  }();
  return table;
}

// The last match of needle that ends at or before limit.
std::size_t findLast(std::string_view text, std::string_view needle, std::size_t limit) {
  if (needle.size() > limit) return npos;
  const char* base = text.data();
  // Jump from one occurrence of the needle's first byte to the previous one.
  for (std::size_t end = limit - needle.size() + 1; end > 0;) {
    const void* hit = ::memrchr(base, needle[0], end);
    if (hit == nullptr) return npos;
    std::size_t pos = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (std::memcmp(base + pos, needle.data(), needle.size()) == 0) return pos;
    end = pos;
  }
  return npos;
}

std::size_t findLast(std::u32string_view text, std::u32string_view needle, std::size_t limit) {
  if (needle.size() > limit) return npos;
  for (std::size_t pos = limit - needle.size() + 1; pos-- > 0;) {
    if (text[pos] == needle[0] && text.compare(pos, needle.size(), needle) == 0) return pos;
  }
  return npos;
}

// Finds a needle in lines of either storage width, lower-casing them into scratch space when
// case does not matter.
class Matcher {
 public:
  Matcher(std::u32string needle, bool matchCase) : wide_(std::move(needle)), matchCase_(matchCase) {
    if (!matchCase_) wide_ = unicode::ToLower(wide_);
    for (char32_t r : wide_) {
      if (r > 0xFF) {
        narrowable_ = false;
        break;
      }
      narrow_.push_back(static_cast<char>(r));
    }
  }

  std::size_t size() const { return wide_.size(); }

  // The first match starting at or after col.
  std::optional<std::size_t> First(const PackedLine& line, std::size_t col) {
    return find(line, [&](auto text, auto needle) { return text.find(needle, col); });
  }
  // The last match ending at or before col.
  std::optional<std::size_t> Last(const PackedLine& line, std::size_t col) {
    return find(line, [&](auto text, auto needle) { return findLast(text, needle, col); });
  }

 private:
  template <class Search>
  std::optional<std::size_t> find(const PackedLine& line, Search search) {
    if (line.size() < wide_.size()) return std::nullopt;
    std::size_t at;
    if (narrow(line)) {
      if (!narrowable_) return std::nullopt;  // a rune above U+00FF cannot match here
      at = search(narrowText(line), std::string_view(narrow_));
    } else {
      at = search(wideText(line), std::u32string_view(wide_));
    }
    if (at == npos) return std::nullopt;
    return at;
  }

  static bool narrow(const PackedLine& line) {
    for (const PackedLine& piece : line.Pieces()) {
      if (!piece.IsNarrow()) return false;
    }
    return true;
  }

  // A line in pieces is searched as one text, put together first.
  std::string_view joinNarrow(const PackedLine& line) {
    joinedNarrow_.clear();
    for (const PackedLine& piece : line.Pieces()) joinedNarrow_.append(piece.Narrow());
    return joinedNarrow_;
  }

  std::u32string_view joinWide(const PackedLine& line) {
    joinedWide_.clear();
    line.AppendRunes(joinedWide_, 0, line.size());
    return joinedWide_;
  }

  std::string_view narrowText(const PackedLine& line) {
    std::string_view text = line.IsPieced() ? joinNarrow(line) : line.Narrow();
    if (matchCase_) return text;
    if (narrowScratch_.size() < text.size()) narrowScratch_.resize(text.size());
    const auto& lower = narrowLower();
    char* out = narrowScratch_.data();
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(lower[static_cast<unsigned char>(text[i])]);
    return {out, text.size()};
  }

  std::u32string_view wideText(const PackedLine& line) {
    std::u32string_view text = line.IsPieced() ? joinWide(line) : line.Wide();
    if (matchCase_) return text;
    if (wideScratch_.size() < text.size()) wideScratch_.resize(text.size());
    char32_t* out = wideScratch_.data();
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = unicode::ToLower(text[i]);
    return {out, text.size()};
  }

  std::u32string wide_;
  std::string narrow_;
  bool narrowable_ = true;
  bool matchCase_;
  std::string narrowScratch_;
  std::u32string wideScratch_;
  std::string joinedNarrow_;
  std::u32string joinedWide_;
};

}  // namespace

std::optional<Range> Buffer::Find(std::string_view needle, Position from, bool matchCase) const {
  return search(needle, from, matchCase, true);
}

std::optional<Range> Buffer::FindPrevious(std::string_view needle, Position from, bool matchCase) const {
  return search(needle, from, matchCase, false);
}

std::optional<Range> Buffer::search(std::string_view needle, Position from, bool matchCase,
                                    bool forward) const {
  if (needle.empty() || needle.find('\n') != std::string_view::npos) return std::nullopt;
  Matcher matcher(unicode::DecodeEscaped(needle), matchCase);
  from = Clamp(from);
  auto found = [&](int line, std::size_t col) {
    int start = static_cast<int>(col);
    return Range{{line, start}, {line, start + static_cast<int>(matcher.size())}};
  };
  const int last = LineCount() - 1;
  auto at = lines_.At(from.Line);
  if (forward) {
    // The rest of from's line and the lines after it; then, wrapping, the lines from the start
    // through the whole of from's line.
    if (auto col = matcher.First(*at, static_cast<std::size_t>(from.Col))) return found(from.Line, *col);
    for (int line = from.Line + 1; line <= last; ++line) {
      if (auto col = matcher.First(*++at, 0)) return found(line, *col);
    }
    at = lines_.begin();
    for (int line = 0; line <= from.Line; ++line, ++at) {
      if (auto col = matcher.First(*at, 0)) return found(line, *col);
    }
    return std::nullopt;
  }
  // The text before from on its line and the lines before it; then, wrapping, every line from
  // the end back. The lines before from's were searched whole already, so the wrap stops at it.
  if (auto col = matcher.Last(*at, static_cast<std::size_t>(from.Col))) return found(from.Line, *col);
  for (int line = from.Line - 1; line >= 0; --line) {
    --at;
    if (auto col = matcher.Last(*at, at->size())) return found(line, *col);
  }
  at = lines_.At(last);
  for (int line = last; line >= from.Line; --line) {
    if (auto col = matcher.Last(*at, at->size())) return found(line, *col);
    if (line > 0) --at;
  }
  return std::nullopt;
}

}  // namespace zg::buffer
