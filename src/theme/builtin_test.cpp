// The built-in themes as data: every file sets every key, the classic theme looks as intended,
// and text stays readable in all of them.
#include "theme/builtin.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/toml.hpp"
#include "theme/color.hpp"
#include "theme/theme.hpp"

namespace zg::theme {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// The first test compares this list with the [colors] table of each file, and the other tests walk
// it to look styles up. A new style key has to be added here and in every built-in file at once,
// along with the expected count of 84, because both missing and extra keys fail the set
// comparison.
const std::vector<std::string> kKeys = {
    "default", "desktop", "shadow", "menu.bar", "menu.item", "menu.selected", "menu.shortcut",
    "menu.disabled", "window.frame.active", "window.frame.inactive", "window.title.active",
    "window.title.inactive", "window.body", "statusbar", "statusbar.key", "statusbar.hint",
    "scrollbar", "scrollbar.thumb", "dialog.frame", "dialog.body", "dialog.title", "dialog.label",
    "button", "button.focused", "button.shortcut", "input", "input.focused", "input.selection",
    "list", "list.selected", "list.unfocused", "checkbox", "checkbox.focused", "editor.text",
    "editor.selection", "editor.match", "editor.linenumber", "editor.currentline", "editor.highlight",
    "editor.cursor",
    "terminal.text", "terminal.cursor", "tree.text", "tree.directory", "tree.selected",
    "tree.unfocused", "syntax.identifier", "syntax.keyword", "syntax.type", "syntax.builtin",
    "syntax.constant", "syntax.function", "syntax.string", "syntax.char", "syntax.number",
    "syntax.comment", "syntax.operator", "syntax.punctuation", "syntax.heading", "syntax.tag",
    "syntax.attribute", "syntax.emphasis", "syntax.link", "completion.frame", "completion.item",
    "completion.selected", "completion.detail", "signature", "signature.parameter", "diagnostic.error", "diagnostic.warning",
    "diagnostic.info", "debug.breakpoint", "debug.breakpoint.unverified", "debug.breakpoint.disabled",
    "debug.stopped", "debug.variable.name", "debug.variable.value", "debug.variable.changed",
    "debug.console.error", "debug.console.info", "debug.console.input", "diff.added", "diff.removed"};

enum class Kind { Dark, Light };

// What a built-in file must declare about itself. The name is what Load takes, display is the
// "name" value inside the file, and inherits is empty for a theme that builds on no other. The
// kind is stated here by hand and checked against the editor background's luminance.
struct Builtin {
  std::string name, display, inherits;
  Kind kind;
};
// The rows follow the ascending name order of BuiltinFiles(), because the first test pairs the two
// by index. A new theme belongs at its sorted place, not at the end.
const Builtin kBuiltins[] = {
    {"cappuccino", "Cappuccino", "zarvo-classic", Kind::Dark},
    {"catppuccin-frappe", "Catppuccin Frappé", "zarvo-classic", Kind::Dark},
    {"catppuccin-latte", "Catppuccin Latte", "zarvo-classic", Kind::Light},
    {"cobalt", "Cobalt", "zarvo-classic", Kind::Dark},
    {"corvend-light", "Corvend Light", "zarvo-classic", Kind::Light},
    {"darcula", "Darcula", "zarvo-dark", Kind::Dark},
    {"intellij-light", "IntelliJ Light", "corvend-light", Kind::Light},
    {"monochrome-dark", "Monochrome Dark", "zarvo-classic", Kind::Dark},
    {"monochrome-light", "Monochrome Light", "zarvo-classic", Kind::Light},
    {"zarvo-classic", "Zarvo Classic", "", Kind::Dark},
    {"zarvo-dark", "Zarvo Dark", "zarvo-classic", Kind::Dark},
};

// Reads the raw TOML instead of loading the themes, since inheritance would fill a gap from the
// parent and hide a key that a file forgot.
TEST(BuiltinThemes, EveryFileSetsBothColoursOfExactlyTheKnownKeys) {
  auto files = BuiltinFiles();
  // This has to stop the test on a mismatch, as the loop below uses one index for both sequences
  // and would otherwise run past the end of kBuiltins.
  ASSERT_EQ(files.size(), std::size(kBuiltins));
  const std::set<std::string> want(kKeys.begin(), kKeys.end());
  // A key listed twice in kKeys collapses in the set, so the count drops below 84 and the slip
  // shows up here.
  ASSERT_EQ(want.size(), 84u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Builtin& b = kBuiltins[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(files[i].name, b.name);
    auto doc = ParseToml(files[i].text);
    ASSERT_TRUE(doc) << doc.error().Message();
    EXPECT_EQ(doc->String("name")->value_or(""), b.display);
    EXPECT_EQ(doc->String("inherits")->value_or(""), b.inherits);
    auto colors = *doc->Table("colors").value();
    auto keys = colors.Keys();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), want);
    for (const std::string& key : keys) {
      auto entry = *colors.Table(key).value();
      for (const char* which : {"fg", "bg"}) {
        auto value = entry.String(which).value();
        ASSERT_TRUE(value) << key << " sets no " << which;
        auto color = ParseColor(*value);
        // ParseColor answers in two layers: the outer one says whether the value was understood,
        // the inner one whether it names a colour. "default", "-" and an empty string pass the
        // first and fail the second, so a built-in file has to give a real colour.
        EXPECT_TRUE(color && *color) << key << "." << which << " = " << *value;
      }
    }
  }
}

TEST(BuiltinThemes, LoadWithTheirNamesAndDescriptions) {
  // Texts compared in full, so rewording a description in one of these theme files means changing
  // it here too. The two themes left out are checked by fragments further down.
  const std::pair<std::string, std::string> exact[] = {
      {"zarvo-classic", "The Corvend blue: navy desktop, grey menus, green buttons."},
      {"zarvo-dark", "The Zarvo layout on a modern dark grey, for terminals with true colour."},
      {"corvend-light", "The Zarvo layout on paper white, for bright rooms and projectors."},
      {"cappuccino", "Warm browns and cream, for people who find grey cold. A dark theme."},
      {"catppuccin-frappe",
       "The Catppuccin Frappé palette: warm slate with pastel accents. A dark theme."},
      {"catppuccin-latte",
       "The Catppuccin Latte palette: warm paper with saturated accents. A light theme."},
      {"cobalt", "Deep navy with vivid accents, after the Cobalt palette. A dark theme."},
      {"monochrome-dark", "Greys only, telling code apart by weight rather than by hue. A dark theme."},
      {"monochrome-light",
       "Greys only on paper, telling code apart by weight rather than by hue. A light theme."},
  };
  for (const auto& [name, description] : exact) {
    // An empty user directory makes the loader skip user files, which keeps the result independent
    // of the machine the test runs on.
    auto theme = Load(name, "");
    ASSERT_TRUE(theme) << name << ": " << theme.error().Message();
    EXPECT_EQ(theme->Description(), description);
  }
  auto darcula = Load("darcula", "");
  ASSERT_TRUE(darcula);
  EXPECT_THAT(darcula->Description(), HasSubstr("Darcula palette"));
  EXPECT_THAT(darcula->Description(), HasSubstr("orange keywords on charcoal"));
  EXPECT_THAT(darcula->Description(), EndsWith("A dark theme."));
  auto intellij = Load("intellij-light", "");
  ASSERT_TRUE(intellij);
  EXPECT_THAT(intellij->Description(), HasSubstr("IntelliJ Light palette"));
  EXPECT_THAT(intellij->Description(), HasSubstr("blue keywords and green strings on white"));
  EXPECT_THAT(intellij->Description(), EndsWith("A light theme."));

  for (const Builtin& b : kBuiltins) {
    auto theme = Load(b.name, "");
    ASSERT_TRUE(theme) << b.name << ": " << theme.error().Message();
    EXPECT_EQ(theme->Name(), b.display);
    // Counts in the resolved map itself, so a key has to be present under its own name; a style
    // found through a dotted parent would not satisfy this.
    for (const std::string& key : kKeys) EXPECT_EQ(theme->Styles().count(key), 1u) << b.name << " " << key;
  }
}

TEST(BuiltinThemes, ClassicLooksTheWayItAlwaysHas) {
  Theme classic = *Load("zarvo-classic", "");
  // These numbers are positions in the palette name table of color.cpp, for example 4 for navy.
  // Expected values are built as palette colours where the theme uses a palette name, and with
  // FromHex where it gives a 24-bit value.
  auto pal = [](std::uint8_t i) { return Color::Palette(i); };
  const Color black = pal(0), maroon = pal(1), green = pal(2), navy = pal(4), teal = pal(6),
              silver = pal(7), gray = pal(8), red = pal(9), lime = pal(10), yellow = pal(11),
              blue = pal(12), fuchsia = pal(13), aqua = pal(14), white = pal(15);
  struct Case {
    std::string key;
    zg::Style want;
  } cases[] = {
      {"editor.text", {silver, navy}},
      {"default", {silver, navy}},
      {"desktop", {blue, navy}},
      {"shadow", {gray, black}},
      {"menu.bar", {black, silver}},
      {"menu.item", {black, silver}},
      {"menu.shortcut", {maroon, silver}},
      {"menu.selected", {black, green}},
      {"window.frame.active", {white, navy}},
      {"window.title.active", {yellow, navy, AttrBold}},
      {"statusbar", {black, silver}},
      {"dialog.body", {black, silver}},
      {"button", {black, green}},
      {"button.focused", {white, green, AttrBold}},
      {"button.shortcut", {yellow, green, AttrBold}},
      {"input", {black, teal}},
      {"editor.linenumber", {teal, navy}},
      {"editor.currentline", {silver, Color::FromHex(0x00005f)}},
      {"syntax.identifier", {yellow, navy}},
      {"syntax.keyword", {white, navy, AttrBold}},
      {"syntax.type", {aqua, navy}},
      {"syntax.string", {lime, navy}},
      {"syntax.number", {fuchsia, navy}},
      {"syntax.constant", {fuchsia, navy}},
      {"syntax.comment", {Color::FromHex(0x8f8f8f), navy}},
      {"diagnostic.warning", {yellow, navy}},
      {"diagnostic.info", {aqua, navy}},
  };
  for (const auto& c : cases) EXPECT_EQ(classic.Style(c.key), c.want) << c.key;
  // For these last two keys a single side of the style is pinned down, so the other colour can
  // change without failing this test.
  EXPECT_EQ(classic.Style("editor.cursor").bg, aqua);
  EXPECT_EQ(classic.Style("diagnostic.error").fg, red);
}

// Colour arithmetic for readability checks: the sixteen palette colours as terminals commonly
// show them, relative luminance and contrast ratio as the accessibility guidelines define them.
std::uint32_t rgbOf(Color c) {
  // Indexed by palette number in the same order as the names in color.cpp, so entry 4 is navy,
  // 0x000080.
  static constexpr std::uint32_t palette[16] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xc0c0c0,
      0x808080, 0xff0000, 0x00ff00, 0xffff00, 0x0000ff, 0xff00ff, 0x00ffff, 0xffffff};
  // IsPalette is asked before the index is used, and the bound of 16 keeps the lookup inside the
  // table. Whatever does not fit there takes its value from Hex().
  return c.IsPalette() && c.Index() < 16 ? palette[c.Index()] : c.Hex();
}

// Extracts one channel, with shift 16 for red, 8 for green and 0 for blue, and undoes the sRGB
// curve to get linear light from 0 to 1. Bytes up to 10 take the straight part of the curve; 0x80
// is 0.502 after scaling and comes out as about 0.216.
double channel(std::uint32_t rgb, int shift) {
  double s = ((rgb >> shift) & 0xff) / 255.0;
  return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Blue counts least: navy reaches
// only about 0.0156.
double luminance(std::uint32_t rgb) {
  return 0.2126 * channel(rgb, 16) + 0.7152 * channel(rgb, 8) + 0.0722 * channel(rgb, 0);
}

// Taking the larger luminance as the numerator makes the order of the arguments irrelevant. The
// result runs from 1 for equal colours to 21 for black and white; silver on navy is (0.527 + 0.05)
// / (0.0156 + 0.05), about 8.8.
double contrast(std::uint32_t a, std::uint32_t b) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Straight-line distance in RGB space, from 0 to about 442. It catches differences in hue that
// contrast misses, because contrast looks at lightness alone.
double distance(std::uint32_t a, std::uint32_t b) {
  double sum = 0;
  for (int shift : {16, 8, 0}) {
    // Both channels become double before the subtraction; in unsigned arithmetic a darker first
    // colour would wrap round to a huge number.
    double d = double((a >> shift) & 0xff) - double((b >> shift) & 0xff);
    sum += d * d;
  }
  return std::sqrt(sum);
}

// What a cell in this style shows: reverse swaps the colours, dim is taken as half way to the
// background.
struct Shown {
  std::uint32_t fg, bg;
};
Shown shown(zg::Style s) {
  std::uint32_t fg = rgbOf(s.fg), bg = rgbOf(s.bg);
  // The swap comes before dimming, so that dim fades the colour that is really drawn as text
  // towards the one really drawn behind it.
  if (s.Has(AttrReverse)) std::swap(fg, bg);
  if (s.Has(AttrDim)) {
    std::uint32_t mixed = 0;
    // Averages each channel separately so that no carry spills into its neighbour, rounding down:
    // 0xc0 over 0x00 becomes 0x60.
    for (int shift : {16, 8, 0}) mixed |= ((((fg >> shift) & 0xff) + ((bg >> shift) & 0xff)) / 2) << shift;
    fg = mixed;
  }
  return {fg, bg};
}

// Two colours a reader tells apart, by lightness or by hue.
bool apart(std::uint32_t a, std::uint32_t b, double ratio) {
  // Either measure is enough. Pure red against 0x008000 has a contrast of only about 1.3 but lies
  // 285 apart, so it passes by hue. Black against 0x303030 is only 83 apart but passes a ratio of
  // 1.5 with about 1.6.
  return contrast(a, b) >= ratio || distance(a, b) >= 100;
}

// The lowest contrast accepted between a key's text and its background. The tests run from
// specific to general and the first match wins: "syntax.identifier" is in the primary set and
// needs 4.0, not the 2.5 of other syntax keys, while "scrollbar.thumb" matches no special case and
// needs 3.0.
double required(const std::string& key) {
  static const std::set<std::string> primary = {
      "default", "editor.text", "editor.currentline", "editor.selection", "window.body",
      "menu.bar", "menu.item", "menu.selected", "statusbar", "dialog.body", "dialog.label",
      "button", "input", "list", "list.selected", "list.unfocused", "checkbox", "terminal.text",
      "tree.text", "tree.selected", "tree.unfocused", "completion.item", "completion.selected",
      "syntax.identifier"};
  if (primary.contains(key)) return 4.0;
  if (key == "desktop" || key == "scrollbar") return 1.1;  // patterns, not text
  if (key == "menu.disabled" || key == "shadow") return 2.0;
  if (key == "window.frame.inactive" || key == "dialog.frame" || key == "completion.frame") return 1.8;
  // Syntax colours of the real palettes (Catppuccin Latte's green, say) sit lower than UI text.
  if (key.starts_with("syntax.") || key.starts_with("diagnostic.")) return 2.5;
  return 3.0;
}

// Judges colours as shown() returns them, so reversed and dimmed styles are measured the way a
// cell displays them. Bold, italic and underline play no part in the result.
TEST(BuiltinThemes, TextStaysReadable) {
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    Theme t = *Load(b.name, "");
    for (const std::string& key : kKeys) {
      Shown s = shown(t.Style(key));
      EXPECT_GE(contrast(s.fg, s.bg), required(key)) << key;
      if (key.starts_with("syntax.") || key.starts_with("diagnostic.")) {
        // Spans keep their colour on the current line's background.
        Shown line = shown(t.Style("editor.currentline"));
        // Only the text colour of the span is kept here; the background comes from the other
        // style. The limit stays that of the span's own key, so identifiers need 4.0 on these
        // backgrounds as well.
        EXPECT_GE(contrast(s.fg, line.bg), required(key)) << key << " on the current line";
        // And on the highlight of the symbol under the cursor.
        Shown lit = shown(t.Style("editor.highlight"));
        EXPECT_GE(contrast(s.fg, lit.bg), required(key)) << key << " on a highlight";
      }
    }

    // Compares backgrounds only. Inside the lambda, b is a style key and hides the theme of the
    // outer loop.
    auto bgApart = [&](const char* a, const char* b, double ratio) {
      EXPECT_TRUE(apart(shown(t.Style(a)).bg, shown(t.Style(b)).bg, ratio)) << a << " vs " << b;
    };
    // Highlighted rows stand out as blocks from what surrounds them.
    bgApart("editor.selection", "editor.text", 1.2);
    bgApart("editor.selection", "editor.currentline", 1.2);
    // The limit is low because the current line is meant as a faint tint. In the classic theme
    // 0x00005f against navy gives about 1.13, which passes here and would fail the 1.2 asked of
    // selections.
    bgApart("editor.currentline", "editor.text", 1.03);
    bgApart("list.selected", "list", 1.2);
    bgApart("list.unfocused", "list", 1.2);
    bgApart("tree.selected", "tree.text", 1.2);
    bgApart("tree.unfocused", "tree.text", 1.2);
    bgApart("completion.selected", "completion.item", 1.2);
    bgApart("editor.highlight", "editor.text", 1.1);
    bgApart("menu.selected", "menu.item", 1.2);

    // Focus, activity and disabled states show in the text or the background.
    for (auto [a, b] : {std::pair{"button.focused", "button"}, {"checkbox.focused", "checkbox"},
                        {"list.selected", "list.unfocused"}, {"tree.selected", "tree.unfocused"},
                        {"window.frame.active", "window.frame.inactive"},
                        {"menu.disabled", "menu.item"}}) {
      Shown x = shown(t.Style(a)), y = shown(t.Style(b));
      // One visible difference is enough. The classic button and its focused form share a green
      // background and pass through their text, black against white. A pair that differs only in
      // an attribute such as bold would fail.
      EXPECT_TRUE(apart(x.fg, y.fg, 1.5) || apart(x.bg, y.bg, 1.2)) << a << " vs " << b;
    }
  }
}

// The two luminance limits leave a gap between 0.1 and 0.6, so a mid-tone editor background fails
// whichever kind the theme is listed as. Navy, at about 0.016, is well inside the dark range.
TEST(BuiltinThemes, LightThemesAreLightAndMonochromeThemesGrey) {
  for (const Builtin& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    Theme t = *Load(b.name, "");
    double paper = luminance(rgbOf(t.Style("editor.text").bg));
    if (b.kind == Kind::Light) {
      EXPECT_GT(paper, 0.6);
    } else {
      EXPECT_LT(paper, 0.1);
    }
    if (!b.name.starts_with("monochrome")) continue;
    // Collects the attribute bits of all syntax styles in one mask. With hue ruled out, these
    // themes must use bold, dim and italic at least once each among their syntax keys.
    std::uint8_t used = 0;
    for (const std::string& key : kKeys) {
      zg::Style s = t.Style(key);
      for (Color c : {s.fg, s.bg}) {
        std::uint32_t rgb = rgbOf(c);
        // A colour is grey when its three channels are equal, so 0x8f8f8f passes and a slightly
        // tinted 0x8f8f90 does not.
        EXPECT_TRUE(((rgb >> 16) & 0xff) == ((rgb >> 8) & 0xff) && ((rgb >> 8) & 0xff) == (rgb & 0xff))
            << key << " is not grey";
      }
      if (key.starts_with("syntax.")) used |= s.attrs;
    }
    for (Attr a : {AttrBold, AttrDim, AttrItalic}) EXPECT_TRUE(used & a) << "attribute " << int(a);
  }
}

}  // namespace
}  // namespace zg::theme
