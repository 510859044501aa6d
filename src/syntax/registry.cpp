/*
 * Keeps one table of language definitions, ordered by name, and answers from it which language a
 * file is in and how a text is coloured. The table is filled with the built-in languages the first
 * time it is needed, and both these and later registrations pass through the same storing step,
 * which fills in a missing whole-text colourer. Choosing a language tries the extension, then the
 * file name, then the first line, and stops at the first that gives a name.
 */
#include "syntax/registry.hpp"

#include <map>
#include <utility>

#include "platform/unicode.hpp"
#include "syntax/dockerfile.hpp"
#include "syntax/html.hpp"
#include "syntax/javascript.hpp"
#include "syntax/lines.hpp"
#include "syntax/markdown.hpp"
#include "syntax/scan_lines.hpp"
#include "syntax/shell.hpp"
#include "syntax/toml.hpp"
#include "syntax/xml.hpp"
#include "syntax/yaml.hpp"

namespace zg::syntax {

namespace {

void store(std::map<Language, Definition>& table, Definition d) {
  if (!d.Highlight && d.Colourer) {
    // The lambda holds its own copy of the colourer, so it stays valid when d is moved into the
    // table.
    d.Highlight = [colourer = d.Colourer](std::string_view src) { return ScanLines(src, colourer); };
  }
  // The key is copied out first, so that it does not refer into the definition being moved from.
  Language name = d.Language;
  table.insert_or_assign(std::move(name), std::move(d));
}

std::map<Language, Definition> builtins() {
  std::map<Language, Definition> table;
  store(table, {"toml", {".toml"}, {}, {}, {}, TomlColourer()});
  store(table, {"markdown", {".md", ".markdown"}, {}, {}, {}, MarkdownColourer()});
  store(table, {"javascript", {".js", ".mjs", ".cjs"}, {}, {}, {}, JavaScriptColourer()});
  store(table, {"html", {".html", ".htm"}, {}, {}, {}, HtmlColourer()});
  store(table, {"dockerfile", {".dockerfile", ".containerfile"}, {"Dockerfile", "Containerfile"}, {}, {},
                DockerfileColourer()});
  store(table, {"xml", {".xml", ".xsd", ".xsl", ".xslt", ".svg", ".plist", ".csproj", ".pom"}, {}, {}, {},
                XmlColourer()});
  store(table, {"yaml", {".yaml", ".yml"}, {}, {}, {}, YamlColourer()});
  store(table, {"bash", {".sh", ".bash", ".zsh"}, {}, {"sh", "bash", "zsh", "dash", "ksh"}, {}, ShellColourer()});
  return table;
}

std::map<Language, Definition>& registry() {
  // A local static is built on the first call and initialised once even if several threads arrive
  // together.
  static std::map<Language, Definition> table = builtins();
  return table;
}

Language byExtension(std::string_view ext) {
  Language found;
  for (const auto& [name, d] : registry()) {
    for (const auto& e : d.Extensions) {
      // There is no early exit, so when several languages claim an extension the last one in table
      // order wins.
      if (e == ext) found = name;
    }
  }
  return found;
}

Language byFilename(std::string_view name) {
  std::string lower = unicode::ToLower(name);
  // The part before the first dot, so "Dockerfile.dev" gives "dockerfile". Without a dot it is the
  // whole name, and a leading dot makes it empty.
  std::string_view stem = std::string_view(lower).substr(0, lower.find('.'));
  Language found;
  for (const auto& [language, d] : registry()) {
    for (const auto& f : d.Filenames) {
      if (f.empty()) continue;
      std::string want = unicode::ToLower(f);
      if (want == lower || (!stem.empty() && want == stem)) found = language;
    }
  }
  return found;
}

// Tries each whitespace-separated field, cut down to what follows its last slash. "#!/usr/bin/env
// bash" yields "env", which no built-in language lists, and then "bash", which matches.
Language byShebang(std::string_view firstLine) {
  if (firstLine.size() < 2 || firstLine.substr(0, 2) != "#!") return {};
  std::u32string runes = unicode::Decode(firstLine);
  std::size_t i = 0;
  while (i < runes.size()) {
    while (i < runes.size() && unicode::IsSpace(runes[i])) ++i;
    std::size_t start = i;
    while (i < runes.size() && !unicode::IsSpace(runes[i])) ++i;
    // Only trailing whitespace was left, so there is no further field.
    if (start == i) break;
    std::u32string_view field(runes.data() + start, i - start);
    auto slash = field.rfind(U'/');
    if (slash != std::u32string_view::npos) field.remove_prefix(slash + 1);
    std::string program = unicode::Encode(field);
    for (const auto& [language, d] : registry()) {
      for (const auto& s : d.Shebangs) {
        if (s == program) return language;
      }
    }
  }
  return {};
}

}  // namespace

void Register(Definition d) { store(registry(), std::move(d)); }

std::vector<Language> Registered() {
  std::vector<Language> names;
  for (const auto& entry : registry()) names.push_back(entry.first);
  return names;
}

// The pointer leads into the table itself. Adding other languages does not move it, but
// registering the same name again overwrites what it points to.
const Definition* Lookup(const Language& language) {
  auto it = registry().find(language);
  return it == registry().end() ? nullptr : &it->second;
}

Language LanguageOf(std::string_view path, std::string_view firstLine) {
  // Without a slash, rfind gives npos, and adding one wraps to 0, which keeps the whole path. A
  // path ending in a slash leaves an empty name.
  std::string_view name = path.substr(path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    // Lower-cased with its dot to match how extensions are stored: "notes.MD" looks up ".md".
    Language found = byExtension(unicode::ToLower(name.substr(dot)));
    if (!found.empty()) return found;
  }
  Language found = byFilename(name);
  if (!found.empty()) return found;
  return byShebang(firstLine);
}

Colouring Highlight(const Language& language, std::string_view src) {
  const Definition* d = Lookup(language);
  if (d && d->Highlight) return d->Highlight(src);
  // Line feeds are still counted here, so callers can index the result by line whether or not the
  // language has a colourer.
  return Colouring(static_cast<std::size_t>(LineIndex(src).Count()));
}

}  // namespace zg::syntax
