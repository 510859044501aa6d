/*
 * Edits TOML text line by line instead of parsing and writing it again, which is what lets
 * comments and layout survive. RewriteKey splits the text into views, follows the headers to know
 * which table each line belongs to, and remembers the key's line and the table's header. What it
 * found decides between replacing a line, inserting one and appending a table. In the first two
 * cases the lines are then joined again around the one changed line.
 */
#include "settings/rewrite.hpp"

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/unicode.hpp"
#include "projectfile/fill.hpp"

namespace zg::settings {

namespace {

// Each line feed starts a new view, so "a\n" gives "a" and an empty last line. Joining the views
// with line feeds therefore restores the text exactly, including whether it ended with one. The
// views point into text and hold no copy.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    auto nl = text.find('\n');
    if (nl == std::string_view::npos) {
      lines.push_back(text);
      return lines;
    }
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl + 1);
  }
}

// The offset of a "#" outside quoted stretches, or npos. Double-quoted stretches honour
// backslash escapes, as TOML's basic strings do, so an escaped quote does not end them.
std::size_t commentStart(std::string_view s) {
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote == '"' && c == '\\') {
      // Skips the escaped character too: in "a\"# x" the middle quote does not close the string,
      // and the # stays inside it.
      ++i;
    } else if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::string_view trimAll(std::string_view s, std::string_view chars) {
  auto begin = s.find_first_not_of(chars);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(chars) - begin + 1);
}

// The table a header line names ([editor], [[editor]], ["editor"], also with a comment after
// it), or nullopt for any other line.
std::optional<std::string_view> headerName(std::string_view line) {
  // The comment goes first, as otherwise "[editor] # mine" would not end with a bracket.
  std::string_view t = unicode::TrimSpace(line.substr(0, commentStart(line)));
  if (t.empty() || t.front() != '[' || t.back() != ']') return std::nullopt;
  // Brackets, blanks and quotes come off from the outside in: [[ 'editor' ]] becomes 'editor' in
  // its quotes, then the bare name.
  std::string_view name = unicode::TrimSpace(trimAll(t, "[]"));
  return unicode::TrimSpace(trimAll(name, "\"'"));
}

bool setsKey(std::string_view line, std::string_view key) {
  std::string_view t = unicode::TrimSpace(line);
  for (const std::string& form :
       {std::string(key), fmt::format("\"{}\"", key), fmt::format("'{}'", key)}) {
    if (!t.starts_with(form)) continue;
    // An equals sign must follow directly, blanks aside, so with the key theme the line "themes =
    // 1" leaves "s = 1" and is not taken.
    std::string_view rest = unicode::TrimSpace(t.substr(form.size()));
    if (rest.starts_with('=')) return true;
  }
  return false;
}

// Lines of a CRLF file keep their carriage return.
std::string_view lineEnd(std::string_view line) { return line.ends_with('\r') ? "\r" : ""; }

}  // namespace

std::string RewriteKey(std::string_view text, std::string_view table, std::string_view key,
                       std::string_view value) {
  std::vector<std::string_view> lines = splitLines(text);
  std::string quoted = projectfile::QuoteBasicString(value);
  std::string_view current;
  std::optional<std::size_t> header, found;
  // Until the first header current is empty, so top-level keys do not match a named table. The
  // first header of the table is kept for an insertion, but the search goes on, as the table may
  // appear again with the key in it.
  for (std::size_t i = 0; i < lines.size() && !found; ++i) {
    if (auto name = headerName(lines[i])) {
      current = *name;
      if (current == table && !header) header = i;
    } else if (current == table && setsKey(lines[i], key)) {
      found = i;
    }
  }

  std::string changed;
  std::optional<std::size_t> at;  // the line replaced, or the one the new line follows
  if (found) {
    std::string_view line = lines[*found];
    std::size_t eq = line.find('=');
    changed = fmt::format("{} {}", line.substr(0, eq + 1), quoted);
    std::string_view rest = line.substr(eq + 1);
    // The search starts after the equals sign, outside any quotes, so a # in the old value is not
    // taken for the comment. Blanks before the comment shrink to one.
    if (auto hash = commentStart(rest); hash != std::string_view::npos) {
      changed += fmt::format(" {}", unicode::TrimSpace(rest.substr(hash)));
    }
    changed += lineEnd(line);
    at = found;
  } else if (header) {
    // The new line takes its line end from the header it follows, so a CRLF file stays uniform.
    changed = fmt::format("{} = {}{}", key, quoted, lineEnd(lines[*header]));
    at = header;
  } else {
    std::string out(text);
    // An unfinished last line is closed first, then an empty line sets the table apart: "x = 1"
    // becomes "x = 1\n\n[editor]\n" and so on. Text of white space only gets no separating line.
    if (!out.empty() && !out.ends_with('\n')) out += '\n';
    if (!unicode::TrimSpace(text).empty()) out += '\n';
    return out + fmt::format("[{}]\n{} = {}\n", table, key, quoted);
  }

  std::string out;
  out.reserve(text.size() + changed.size() + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    // Here at is set, since the case without key and header has already returned. A found key's
    // line is replaced; a header is kept and the new line goes after it.
    if (i == *at && found) {
      out += changed;
      continue;
    }
    out += lines[i];
    if (i == *at) out += '\n' + changed;
  }
  return out;
}

}  // namespace zg::settings
