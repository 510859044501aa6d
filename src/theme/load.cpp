// Loading themes by name: user files before built-in ones, inheritance, and the resolution of a
// file's entries onto the styles it inherits.
#include <algorithm>
#include <optional>
#include <tuple>

#include "platform/files.hpp"
#include "platform/toml.hpp"
#include "theme/builtin.hpp"
#include "theme/color.hpp"
#include "theme/theme.hpp"

namespace zg::theme {

// Shared by the "not found" errors of this loader, which notFound() builds on top of it. Read and
// parse failures do not carry it, so the two kinds stay distinct.
const Error ErrNotFound = Error::Identity("theme: not found");

namespace {

// Links followed from the theme asked for; the theme this far down may not inherit again, so
// an inheritance loop of any length ends in an error.
constexpr int maxInheritDepth = 16;

// Used both to build a user file's path from a theme name and to strip directory entries back to
// names, so the two directions agree.
constexpr std::string_view themeSuffix = ".toml";

// Names that are accepted for the themes that replaced them.
std::string_view replacementOf(std::string_view name) {
  return name == "monochrome" ? "monochrome-dark" : name;
}

// One entry of the [colors] table before resolution. The colours are still text, checked only in
// apply(); an empty one means the file did not set it and the base style's colour stays.
struct Entry {
  std::string key;
  std::string fg, bg;
  std::uint8_t attrs = AttrNone;
};

struct ThemeFile {
  std::string name, description, inherits;
  std::vector<Entry> colors;
};

// Reads the file's structure without judging its colours or following its parent. Optional values
// that are absent become empty strings, and the first lookup error ends the decoding.
Result<ThemeFile> decode(std::string_view text) {
  auto doc = ParseToml(text);
  if (!doc) return Fail(doc.error());
  ThemeFile file;
  for (auto [key, out] : {std::pair{"name", &file.name}, std::pair{"description", &file.description},
                          std::pair{"inherits", &file.inherits}}) {
    auto value = doc->String(key);
    if (!value) return Fail(value.error());
    *out = value->value_or("");
  }
  auto colors = doc->Table("colors");
  if (!colors) return Fail(colors.error());
  // A file without a colors table is valid: it yields no entries, and the theme then consists of
  // what it inherits.
  if (!*colors) return file;
  static constexpr std::pair<const char*, Attr> flags[] = {
      {"bold", AttrBold}, {"underline", AttrUnderline}, {"italic", AttrItalic},
      {"reverse", AttrReverse}, {"dim", AttrDim}, {"blink", AttrBlink},
  };
  for (const std::string& key : (*colors)->Keys()) {
    auto table = (*colors)->Table(key);
    if (!table) return Fail(table.error());
    Entry entry;
    entry.key = key;
    for (auto [name, out] : {std::pair{"fg", &entry.fg}, std::pair{"bg", &entry.bg}}) {
      auto value = (*table)->String(name);
      if (!value) return Fail(value.error());
      *out = value->value_or("");
    }
    for (auto [name, attr] : flags) {
      auto value = (*table)->Bool(name);
      if (!value) return Fail(value.error());
      // A flag set to false is treated like one that is missing; only true adds its bit.
      if (value->value_or(false)) entry.attrs |= attr;
    }
    file.colors.push_back(std::move(entry));
  }
  return file;
}

// The depth of a key in the dotted hierarchy: 0 for "menu", 2 for "window.frame.active".
std::size_t dots(std::string_view key) { return std::count(key.begin(), key.end(), '.'); }

// The style an entry builds on: its nearest dotted parent already in the map, else "default".
Style baseOf(const StyleMap& styles, std::string_view key) {
  // Drops one segment per round, so "debug.breakpoint.disabled" tries "debug.breakpoint", then
  // "debug". The key itself is never looked up: an entry replaces the style inherited under the
  // same key and does not build on it.
  for (auto dot = key.rfind('.'); dot != std::string_view::npos; dot = key.rfind('.')) {
    key = key.substr(0, dot);
    if (auto it = styles.find(key); it != styles.end()) return it->second;
  }
  // Dereferences without a check, which relies on resolve() having put "default" into the map
  // beforehand.
  return styles.find(std::string_view("default"))->second;
}

Result<Style> apply(Style style, const Entry& entry) {
  for (auto [name, value, background] :
       {std::tuple{"fg", &entry.fg, false}, std::tuple{"bg", &entry.bg, true}}) {
    auto color = ParseColor(*value);
    if (!color) return Fail(Wrapf(Wrapf(color.error(), "{}", name), "colors.{}", Quote(entry.key)));
    // An empty optional leaves the colour of the base style in place. The style is a copy taken by
    // value, so the map entry it came from is not touched.
    if (*color) style = background ? style.Background(**color) : style.Foreground(**color);
  }
  return style.With(entry.attrs);
}

// Resolves the file's entries onto the inherited styles: shallow keys first, so that every entry
// builds on its parents as this file leaves them.
Result<void> resolve(std::vector<Entry> entries, StyleMap& styles) {
  // Adds the fallback only when no "default" was inherited; try_emplace leaves an existing one
  // alone.
  styles.try_emplace("default", FallbackStyle);
  // Sorting by depth puts "debug.breakpoint" ahead of "debug.breakpoint.disabled", which builds on
  // it. Keys of equal depth go by name, so the order does not depend on the file.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    auto da = dots(a.key), db = dots(b.key);
    return da != db ? da < db : a.key < b.key;
  });
  for (const Entry& entry : entries) {
    auto style = apply(baseOf(styles, entry.key), entry);
    if (!style) return Fail(style.error());
    styles[entry.key] = *style;
  }
  return {};
}

Result<Theme> load(std::string_view name, const std::string& userDir, int depth);

// Decodes the text, loads the parent if there is one, and lays this file's entries over the
// parent's styles. It and load() call each other, with depth growing by one per link. Only styles
// are inherited: the name falls back to loadedAs, and the description stays empty if the file
// gives none.
Result<Theme> parse(std::string_view text, std::string_view loadedAs, const std::string& userDir,
                    int depth) {
  auto file = decode(text);
  if (!file) return Fail(Wrapf(file.error(), "invalid TOML"));
  StyleMap styles;
  if (!file->inherits.empty()) {
    // A user file that inherits its own name finds itself again, as user files come first. It is
    // parsed at depths 0 to 16, and the last of these fails here.
    if (depth >= maxInheritDepth) {
      return Fail(Errorf("inherits: chain deeper than {}, probably a loop", maxInheritDepth));
    }
    auto parent = load(file->inherits, userDir, depth + 1);
    if (!parent) return Fail(Wrapf(parent.error(), "inherits {}", Quote(file->inherits)));
    styles = parent->Styles();
  }
  if (auto r = resolve(std::move(file->colors), styles); !r) return Fail(r.error());
  std::string name = file->name.empty() ? std::string(loadedAs) : std::move(file->name);
  return Theme(std::move(name), std::move(file->description), std::move(styles));
}

Error notFound(std::string_view detail) {
  return Error(fmt::format("{}: {}", ErrNotFound.Message(), detail), ErrNotFound);
}

std::optional<std::string_view> builtinText(std::string_view name) {
  auto files = BuiltinFiles();
  // Needs the ascending name order that BuiltinFiles() promises. The search may stop at a
  // neighbouring name, hence the equality check after it.
  auto it = std::lower_bound(files.begin(), files.end(), name,
                             [](const BuiltinFile& f, std::string_view n) { return f.name < n; });
  if (it == files.end() || it->name != name) return std::nullopt;
  return it->text;
}

Result<Theme> load(std::string_view name, const std::string& userDir, int depth) {
  if (name.empty()) return Fail(notFound("empty name"));
  // A theme name becomes a file name: nothing that could leave the theme directory (or cut the
  // path short) is one.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      name.find("..") != std::string_view::npos) {
    return Fail(notFound(fmt::format("{} is not a plain theme name", Quote(name))));
  }
  if (!userDir.empty()) {
    std::string path = JoinPath(userDir, std::string(name) + std::string(themeSuffix));
    // Once a user file exists it decides the outcome: if it cannot be read or parsed, the error is
    // returned and the built-in theme of that name is not tried.
    if (Exists(path)) {
      auto text = ReadFile(path);
      if (!text) return Fail(Wrapf(text.error(), "theme: read {}", path));
      auto theme = parse(*text, name, userDir, depth);
      if (!theme) return Fail(Wrapf(theme.error(), "theme: {}", path));
      return theme;
    }
  }
  // The old name is mapped only here, after the user directory, so a user's own monochrome.toml
  // still takes precedence.
  std::string_view builtin = replacementOf(name);
  auto text = builtinText(builtin);
  if (!text) return Fail(notFound(Quote(name)));
  // The user directory is passed on for built-in themes too, so a user file named like a parent
  // theme also changes the built-in themes that inherit from it.
  auto theme = parse(*text, builtin, userDir, depth);
  if (!theme) return Fail(Wrapf(theme.error(), "theme: embedded {}", builtin));
  return theme;
}

}  // namespace

Result<Theme> Load(std::string_view name, const std::string& userThemeDir) {
  return load(name, userThemeDir, 0);
}

Theme Default(const std::string& userThemeDir) {
  // Any load error, including one in a user file with the default name, leads to a theme with no
  // styles of its own, so callers get a Theme in every case.
  if (auto theme = Load(DefaultName, userThemeDir)) return *theme;
  return Theme(DefaultName, "", {});
}

std::vector<std::string> Available(const std::string& userThemeDir) {
  std::vector<std::string> names;
  for (const BuiltinFile& file : BuiltinFiles()) names.emplace_back(file.name);
  if (!userThemeDir.empty()) {
    // A directory that cannot be listed adds nothing, and the built-in names are still returned.
    if (auto entries = ListDir(userThemeDir)) {
      for (const DirEntry& entry : *entries) {
        const std::string& n = entry.name;
        // The length test drops a file called just ".toml", which would give an empty name. Files
        // are not opened here, so a listed theme can still fail to load.
        if (entry.isDir || n.size() <= themeSuffix.size() || !n.ends_with(themeSuffix)) continue;
        names.push_back(n.substr(0, n.size() - themeSuffix.size()));
      }
    }
  }
  // std::unique removes only neighbouring duplicates, so the sort must come first. A user file
  // that replaces a built-in theme is then listed once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace zg::theme
