/*
 * Lookup cuts a key at its last dot until a style is found, and ends at "default", which the
 * constructor guarantees.
 */
#include "theme/theme.hpp"

namespace zg::theme {

Theme::Theme() : Theme("", "", {}) {}

Theme::Theme(std::string name, std::string description, StyleMap styles) {
  // Done before the map moves into the shared constant data; an existing "default" is kept.
  styles.try_emplace("default", FallbackStyle);
  data_ = std::make_shared<const Data>(Data{std::move(name), std::move(description), std::move(styles)});
}

zg::Style Theme::Style(std::string_view key) const {
  const StyleMap& styles = data_->styles;
  for (;;) {
    if (auto it = styles.find(key); it != styles.end()) return it->second;
    auto dot = key.rfind('.');
    if (dot == std::string_view::npos) break;
    key = key.substr(0, dot);
  }
  // Needs no check against end(), as the constructor put the key there.
  return styles.find(std::string_view("default"))->second;
}

}  // namespace zg::theme
