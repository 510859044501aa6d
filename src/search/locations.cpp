#include "search/locations.hpp"

#include <charconv>

namespace zg::search {

namespace {

constexpr std::size_t maxScanned = 4096;

// Characters that end a path on its left or right.
bool delimiter(char c) {
  switch (c) {
    case ' ': case '\t': case '"': case '\'': case '`': case '(': case ')': case '[': case ']':
    case '<': case '>': case '{': case '}': case ',': case ';': case '=': case ':':
      return true;
    default:
      return static_cast<unsigned char>(c) < 0x20;
  }
}

// A number above 0 at pos, and where it ends.
std::optional<std::pair<int, std::size_t>> number(std::string_view s, std::size_t pos) {
  int n = 0;
  auto [end, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), n);
  if (ec != std::errc() || n <= 0) return std::nullopt;
  return std::pair{n, static_cast<std::size_t>(end - s.data())};
}

bool plausiblePath(std::string_view path) {
  if (path.empty() || path.find("://") != std::string_view::npos) return false;
  for (char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// What may follow a location: the end, a colon, a blank or a closing bracket.
bool endsLocation(std::string_view s, std::size_t pos) {
  return pos == s.size() || s[pos] == ':' || s[pos] == ' ' || s[pos] == ')' || s[pos] == ']' || s[pos] == ',';
}

// The path that ends just before pos, back to a delimiter or the start of the line.
std::string_view pathBefore(std::string_view line, std::size_t pos) {
  std::size_t start = pos;
  while (start > 0 && !delimiter(line[start - 1])) --start;
  return line.substr(start, pos - start);
}

// "path:line:col" or "path:line" with its colon at pos.
std::optional<Location> colonForm(std::string_view line, std::size_t colon) {
  auto l = number(line, colon + 1);
  if (!l) return std::nullopt;
  std::string_view path = pathBefore(line, colon);
  if (!plausiblePath(path)) return std::nullopt;
  Location loc{std::string(path), l->first, 0};
  std::size_t after = l->second;
  if (after < line.size() && line[after] == ':') {
    if (auto c = number(line, after + 1); c && endsLocation(line, c->second)) {
      loc.Col = c->first;
      return loc;
    }
  }
  if (!endsLocation(line, after)) return std::nullopt;
  return loc;
}

// "path(line,col)" or "path(line)" with its bracket at pos, as some compilers print.
std::optional<Location> bracketForm(std::string_view line, std::size_t bracket) {
  auto l = number(line, bracket + 1);
  if (!l) return std::nullopt;
  std::size_t start = bracket;
  while (start > 0 && !delimiter(line[start - 1])) --start;
  std::string_view path = line.substr(start, bracket - start);
  if (!plausiblePath(path) || path.find('.') == std::string_view::npos) return std::nullopt;
  Location loc{std::string(path), l->first, 0};
  std::size_t after = l->second;
  if (after < line.size() && line[after] == ',') {
    auto c = number(line, after + 1);
    if (!c) return std::nullopt;
    loc.Col = c->first;
    after = c->second;
  }
  if (after >= line.size() || line[after] != ')') return std::nullopt;
  return loc;
}

// Python's traceback lines: File "path", line 12
std::optional<Location> pythonForm(std::string_view line) {
  constexpr std::string_view lead = "File \"";
  std::size_t at = line.find(lead);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t start = at + lead.size();
  std::size_t quote = line.find('"', start);
  if (quote == std::string_view::npos) return std::nullopt;
  constexpr std::string_view mid = ", line ";
  if (line.substr(quote + 1, mid.size()) != mid) return std::nullopt;
  auto l = number(line, quote + 1 + mid.size());
  if (!l || quote == start) return std::nullopt;
  return Location{std::string(line.substr(start, quote - start)), l->first, 0};
}

}  // namespace

std::optional<Location> ParseLocation(std::string_view line) {
  // Places are printed near the start; a huge line is not searched to its end.
  line = line.substr(0, maxScanned);
  if (auto p = pythonForm(line)) return p;
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::optional<Location> found;
    if (line[i] == ':') {
      found = colonForm(line, i);
    } else if (line[i] == '(') {
      found = bracketForm(line, i);
    }
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace zg::search
