#include "workspace/gitignore.hpp"

namespace zg::workspace {

namespace {

// A "[...]" set at pattern[p] (just after "["): whether c is in it, and where the set ends
// (the index after "]"), or npos when it is not closed.
std::size_t matchSet(std::string_view pattern, std::size_t p, char c, bool& in) {
  bool negate = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negate) ++p;
  bool found = false;
  bool first = true;
  while (p < pattern.size() && (first || pattern[p] != ']')) {
    first = false;
    char lo = pattern[p];
    if (lo == '\\' && p + 1 < pattern.size()) lo = pattern[++p];
    char hi = lo;
    if (p + 2 < pattern.size() && pattern[p + 1] == '-' && pattern[p + 2] != ']') {
      hi = pattern[p + 2];
      p += 2;
    }
    if (c >= lo && c <= hi) found = true;
    ++p;
  }
  if (p >= pattern.size()) return std::string_view::npos;
  in = found != negate;
  return p + 1;
}

// One name against one pattern component, neither holding "/": "*" runs, "?" one character,
// "[...]" a set. Greedy with a return to the last "*", so it takes time linear in the product
// of the lengths at worst, whatever the pattern.
bool matchName(std::string_view pat, std::string_view text) {
  std::size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pat.size() && pat[p] == '*') {
      while (p < pat.size() && pat[p] == '*') ++p;
      starP = p;
      starT = t;
      continue;
    }
    bool ok = false;
    std::size_t next = p + 1;
    if (p < pat.size()) {
      char c = pat[p];
      if (c == '?') {
        ok = true;
      } else if (c == '[') {
        bool in = false;
        std::size_t end = matchSet(pat, p + 1, text[t], in);
        if (end == std::string_view::npos) {
          ok = text[t] == '[';  // an unclosed "[" is itself
        } else {
          ok = in;
          next = end;
        }
      } else {
        if (c == '\\' && p + 1 < pat.size()) {
          c = pat[p + 1];
          next = p + 2;
        }
        ok = text[t] == c;
      }
    }
    if (ok) {
      p = next;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

std::vector<std::string_view> splitSlashes(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = s.find('/', start);
    parts.push_back(s.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

bool GlobMatch(std::string_view pattern, std::string_view text) {
  // Component by component; a component "**" stands for any number of folders. reach[t] says
  // whether the components so far can end where text component t starts.
  auto pat = splitSlashes(pattern), names = splitSlashes(text);
  std::vector<char> reach(names.size() + 1, 0), next(names.size() + 1, 0);
  reach[0] = 1;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    std::string_view comp = pat[i];
    std::fill(next.begin(), next.end(), 0);
    if (comp == "**") {
      // A last "**" matches what is inside, at least one name; elsewhere also none.
      bool last = i + 1 == pat.size();
      char any = 0;
      for (std::size_t t = 0; t <= names.size(); ++t) {
        next[t] = last ? any : (any || reach[t]);
        any = any || reach[t];
      }
    } else {
      for (std::size_t t = 0; t < names.size(); ++t) {
        if (reach[t] && matchName(comp, names[t])) next[t + 1] = 1;
      }
    }
    std::swap(reach, next);
  }
  return reach[names.size()] != 0;
}

GitIgnore::GitIgnore(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\')) {
      line.pop_back();
    }
    if (line.empty() || line[0] == '#') continue;
    rule r;
    if (line[0] == '!') {
      r.negated = true;
      line.erase(0, 1);
    } else if (line[0] == '\\' && line.size() > 1 && (line[1] == '#' || line[1] == '!')) {
      line.erase(0, 1);
    }
    if (!line.empty() && line.back() == '/') {
      r.dirOnly = true;
      line.pop_back();
    }
    if (line.empty()) continue;
    r.anchored = line.find('/') != std::string::npos;
    if (line[0] == '/') line.erase(0, 1);
    r.pattern = std::move(line);
    rules_.push_back(std::move(r));
  }
}

GitIgnore::Verdict GitIgnore::Match(std::string_view relative, bool isDir) const {
  std::string_view name = relative.substr(relative.rfind('/') == std::string_view::npos ? 0 : relative.rfind('/') + 1);
  for (auto it = rules_.rbegin(); it != rules_.rend(); ++it) {
    if (it->dirOnly && !isDir) continue;
    bool hit = it->anchored ? GlobMatch(it->pattern, relative) : GlobMatch(it->pattern, name);
    if (hit) return it->negated ? Verdict::Included : Verdict::Ignored;
  }
  return Verdict::None;
}

}  // namespace zg::workspace
