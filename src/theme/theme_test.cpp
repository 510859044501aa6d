/*
 * Builds themes directly from maps, without files, to pin how a key falls back and that a default
 * is there even when none was given.
 */
#include "theme/theme.hpp"

#include <gtest/gtest.h>

namespace zg::theme {
namespace {

TEST(Theme, StyleFallsBackAlongTheDots) {
  const zg::Style base{Color::Palette(7), Color::Palette(4)};
  const zg::Style window = base.With(AttrBold);
  const zg::Style active = base.Foreground(Color::Palette(14));
  // "window.frame" is left undefined, so "window.frame.inactive" has to pass over it to reach
  // "window".
  Theme theme("t", "", {{"default", base}, {"window", window}, {"window.frame.active", active}});
  // Only whole parts between dots are dropped: "window." becomes "window", but "windows" has no
  // dot and goes straight to the default.
  struct Case {
    std::string key;
    zg::Style want;
  } cases[] = {
      {"window.frame.active", active},
      {"window.frame.inactive", window},
      {"window.frame", window},
      {"window", window},
      {"window.", window},
      {"windows", base},
      {"menu.bar", base},
      {"", base},
      {"default", base},
  };
  for (const auto& c : cases) EXPECT_EQ(theme.Style(c.key), c.want) << c.key;
}

TEST(Theme, AlwaysHasADefault) {
  Theme empty;
  EXPECT_EQ(empty.Style("anything.at.all"), FallbackStyle);
  Theme named("x", "y", {{"menu", zg::Style{}}});
  EXPECT_EQ(named.Style("editor.text"), FallbackStyle);
  EXPECT_EQ(named.Style("menu.bar"), zg::Style{});
  EXPECT_EQ(FallbackStyle, (zg::Style{Color::Palette(15), Color::Palette(0), AttrNone}));
}

}  // namespace
}  // namespace zg::theme
