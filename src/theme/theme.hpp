#pragma once
// Named colour themes: read-only maps from dotted style keys to styles, with lookup falling
// back along the dots to "default".

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/error.hpp"
#include "platform/style.hpp"

namespace zg::theme {

// What every theme starts from when it inherits nothing: white on black, no attributes.
inline constexpr zg::Style FallbackStyle{Color::Palette(15), Color::Palette(0), AttrNone};

// Wrapped by every "no such theme" failure, also for names that cannot name a theme file.
extern const Error ErrNotFound;

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
// Style key to fully resolved style; always holds "default".
using StyleMap = std::unordered_map<std::string, zg::Style, KeyHash, std::equal_to<>>;

// A loaded theme. Copies share the same read-only data, so passing one around is cheap.
class Theme {
 public:
  // A nameless theme whose only style is "default" = FallbackStyle.
  Theme();
  // styles gets a "default" of FallbackStyle when it has none.
  Theme(std::string name, std::string description, StyleMap styles);

  const std::string& Name() const { return data_->name; }
  const std::string& Description() const { return data_->description; }
  // The most specific defined style along the key's dots, finally "default". Never fails.
  zg::Style Style(std::string_view key) const;
  // Every key the theme defines, inherited ones included.
  const StyleMap& Styles() const { return data_->styles; }

 private:
  struct Data {
    std::string name;
    std::string description;
    StyleMap styles;
  };
  std::shared_ptr<const Data> data_;
};

// Loads a theme by name: the user's file <userThemeDir>/<name>.toml when there is one, else the
// built-in theme. userThemeDir may be empty (built-in themes only).
Result<Theme> Load(std::string_view name, const std::string& userThemeDir);
// zarvo-classic, or a minimal theme of that name when even that cannot be loaded.
Theme Default(const std::string& userThemeDir);
// The theme used when none is chosen.
inline constexpr const char* DefaultName = "zarvo-classic";
// Built-in and user theme names, each once, in ascending byte order.
std::vector<std::string> Available(const std::string& userThemeDir);

}  // namespace zg::theme
