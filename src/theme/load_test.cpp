/*
 * Themes written as small TOML files into a temporary directory are loaded through Load, Default
 * and Available, and the resolved styles, names or exact error texts are compared. Passing an
 * empty string as the user directory leaves the built-in themes alone, which gives the reference
 * value or shows what the user's files changed. Expected styles are spelled out as palette numbers
 * or derived from a parent style, so they pin both the colour names and the order in which entries
 * build on each other.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/test_support.hpp"
#include "platform/files.hpp"
#include "theme/theme.hpp"

namespace zg::theme {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// What fg = "red", bg = "black" must resolve to, with no attributes.
constexpr zg::Style kRed{Color::Palette(9), Color::Palette(0), AttrNone};

// A user theme directory of its own for each test.
class LoadTest : public ::testing::Test {
 protected:
  // Returns the path because the error messages under test contain it. A name with a slash needs
  // its directory made first, as a stream does not create one.
  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name + ".toml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Uses EXPECT, since ASSERT cannot be used in a function that returns a value. The streamed
  // message is evaluated only on failure, so error() is called only when there is one. After a
  // failure the test goes on with an empty theme, whose lookups all give FallbackStyle.
  Theme load(std::string_view name) {
    auto theme = Load(name, dir_);
    EXPECT_TRUE(theme) << name << ": " << theme.error().Message();
    return theme ? *theme : Theme();
  }
  std::string error(std::string_view name) {
    auto theme = Load(name, dir_);
    EXPECT_FALSE(theme) << name;
    return theme ? std::string() : theme.error().Message();
  }

  zg::testing::TempDir tmp_{"themes"};
  // Must stay below tmp_: members are initialised in declaration order and this one reads tmp_.
  std::string dir_ = tmp_.Path();
};

// An entry for "syntax" alone must not flatten the finer keys that came with the parent theme,
// because lookup finds those before it shortens the key to "syntax".
TEST_F(LoadTest, ChildSettingOnlyAGroupKeepsTheInheritedKeysWhole) {
  write("mine", R"(
inherits = "zarvo-classic"
[colors]
syntax = { fg = "red" }
)");
  Theme classic = *Load("zarvo-classic", "");
  Theme mine = load("mine");
  for (const char* key : {"syntax.keyword", "syntax.string", "syntax.comment", "syntax.link"}) {
    EXPECT_EQ(mine.Style(key), classic.Style(key)) << key;
  }
  // The new entry names no background, so it takes the one of the inherited default.
  const zg::Style red = classic.Style("default").Foreground(Color::Palette(9));
  EXPECT_EQ(mine.Style("syntax"), red);
  // Neither this key nor "syntax.unheard" is defined, so lookup ends at the new "syntax".
  EXPECT_EQ(mine.Style("syntax.unheard.of"), red);
  EXPECT_EQ(mine.Style("menu.bar"), classic.Style("menu.bar"));
}

// Keys with fewer dots are resolved first and in sorted order within one depth, so each entry
// finds its parent finished. An entry copies the style of its nearest defined parent and changes
// just what it names.
TEST_F(LoadTest, EntriesBuildOnTheirParentsShallowKeysFirst) {
  write("order", R"(
[colors]
default = { fg = "yellow", bg = "navy" }
button = { bg = "green" }
window = { fg = "white", bold = true }
"window.frame" = { bg = "teal" }
"window.frame.active" = { italic = true }
"a.b.c" = { underline = true }
"menu.bar" = { bold = false }
)");
  Theme t = load("order");
  const zg::Style def{Color::Palette(11), Color::Palette(4)};
  EXPECT_EQ(t.Style("default"), def);
  // "button" sorts before "default", so it builds on the fallback, not on this file's default.
  EXPECT_EQ(t.Style("button"), FallbackStyle.Background(Color::Palette(2)));
  // Yellow on navy (11 on 4) becomes white on navy (15 on 4) plus bold; the frame below swaps in
  // teal (6) and keeps the rest, and the active frame adds italic to that.
  const zg::Style window = def.Foreground(Color::Palette(15)).With(AttrBold);
  EXPECT_EQ(t.Style("window"), window);
  EXPECT_EQ(t.Style("window.frame"), window.Background(Color::Palette(6)));
  EXPECT_EQ(t.Style("window.frame.active"),
            window.Background(Color::Palette(6)).With(AttrItalic));
  EXPECT_EQ(t.Style("a.b.c"), def.With(AttrUnderline));  // no "a.b" or "a": the default
  // There is no "menu" here, so the entry starts from the default, and bold = false leaves that
  // unchanged.
  EXPECT_EQ(t.Style("menu.bar"), def);
}

TEST_F(LoadTest, FalseAttributesAddNothingAndRemoveNothing) {
  write("flags", R"(
inherits = "zarvo-classic"
[colors]
window = { fg = "yellow", bold = true }
"window.title.active" = { bold = false, underline = false }
)");
  zg::Style title = load("flags").Style("window.title.active");
  // The entry itself says bold = false, so this bold can only come from the style it builds on.
  EXPECT_TRUE(title.Has(AttrBold));
  EXPECT_FALSE(title.Has(AttrUnderline));
}

// "default" in either case of letters and "-" stand for no colour of their own. The default entry
// starts from FallbackStyle and menu starts from default, so both must come out as FallbackStyle.
TEST_F(LoadTest, NoColourValuesKeepTheColourBuiltOn) {
  write("plain", R"(
[colors]
default = { fg = "default", bg = "-" }
menu = { fg = "DEFAULT", bg = "" }
)");
  Theme t = load("plain");
  EXPECT_EQ(t.Style("default"), FallbackStyle);
  EXPECT_EQ(t.Style("menu"), FallbackStyle);
}

// A theme without a name key takes the name it was loaded by, while a missing description just
// stays empty.
TEST_F(LoadTest, NameComesFromTheFileElseFromWhereItWasFound) {
  write("anon", "description = \"no name here\"\n");
  write("named", "name = \"Shown Name\"\n");
  Theme anon = load("anon");
  EXPECT_EQ(anon.Name(), "anon");
  EXPECT_EQ(anon.Description(), "no name here");
  EXPECT_EQ(load("named").Name(), "Shown Name");
  EXPECT_EQ(load("named").Description(), "");
  // A file without a [colors] table still yields a usable default.
  EXPECT_EQ(load("anon").Style("default"), FallbackStyle);
}

// No set of visited names is needed for the expected result: a loop is reported once the chain is
// too long. Only the outermost file and the innermost cause are compared, as the text between them
// repeats for each link.
TEST_F(LoadTest, InheritanceLoopsEndAtTheDepthLimit) {
  write("self", "inherits = \"self\"\n");
  write("ping", "inherits = \"pong\"\n");
  write("pong", "inherits = \"ping\"\n");
  for (const char* name : {"self", "ping"}) {
    std::string message = error(name);
    EXPECT_THAT(message, StartsWith("theme: " + dir_ + "/" + name + ".toml: inherits \""));
    EXPECT_THAT(message, EndsWith(": inherits: chain deeper than 16, probably a loop"));
  }
}

TEST_F(LoadTest, SixteenLinksAreAllowedAndSeventeenAreNot) {
  // t0 inherits t1, …, t15 inherits t16, and t16 inherits zarvo-classic.
  for (int i = 0; i < 16; ++i) write(fmt::format("t{}", i), fmt::format("inherits = \"t{}\"\n", i + 1));
  // From t1 there are 15 links to t16 and one to the built-in theme, 16 in all; starting at t0
  // adds the seventeenth.
  write("t16", "inherits = \"zarvo-classic\"\n");
  EXPECT_EQ(load("t1").Style("menu.bar"), Load("zarvo-classic", "")->Style("menu.bar"));  // 16 links
  EXPECT_THAT(error("t0"), EndsWith("inherits: chain deeper than 16, probably a loop"));   // 17
}

// The files for "a..b" and "sub/inner" really exist, so these cases fail because of the name and
// not because nothing was found.
TEST_F(LoadTest, NamesThatAreNotPlainAreRefusedBeforeAnyFileIsRead) {
  write("a..b", "name = \"reachable only by a bad name\"\n");
  std::filesystem::create_directories(dir_ + "/sub");
  write("sub/inner", "name = \"inner\"\n");
  // The length 15 counts 13 characters, the NUL and the x. Without it the string would end at the
  // NUL and name a built-in theme that loads.
  struct Case {
    std::string name, message;
  } cases[] = {
      {"", "theme: not found: empty name"},
      {"a..b", "theme: not found: \"a..b\" is not a plain theme name"},
      {"sub/inner", "theme: not found: \"sub/inner\" is not a plain theme name"},
      {"..\\x", "theme: not found: \"..\\\\x\" is not a plain theme name"},
      {"a\\b", "theme: not found: \"a\\\\b\" is not a plain theme name"},
      {std::string("zarvo-classic\0x", 15), "theme: not found: \"zarvo-classic\\x00x\" is not a plain theme name"},
      {"no-such-theme", "theme: not found: \"no-such-theme\""},
  };
  for (const auto& c : cases) {
    auto theme = Load(c.name, dir_);
    // Stops the test here, since the next line may call error() only on a failed result.
    ASSERT_FALSE(theme) << c.name;
    EXPECT_EQ(theme.error().Message(), c.message);
    EXPECT_TRUE(Is(theme.error(), ErrNotFound)) << c.name;
  }
}

// The old name leads to monochrome-dark, with or without a user directory, as long as no user file
// has that name. The file is therefore written only after the first two checks.
TEST_F(LoadTest, RetiredMonochromeNameUnlessTheUserHasSuchAFile) {
  EXPECT_EQ(Load("monochrome", "")->Name(), "Monochrome Dark");
  EXPECT_EQ(Load("monochrome", dir_)->Style("syntax.keyword"),
            Load("monochrome-dark", "")->Style("syntax.keyword"));
  write("monochrome", "name = \"My Mono\"\n");
  EXPECT_EQ(load("monochrome").Name(), "My Mono");
}

TEST_F(LoadTest, UserFileShadowsABuiltinEverywhere) {
  write("zarvo-classic", R"(
[colors]
default = { fg = "red", bg = "black" }
"only.mine" = { fg = "red" }
)");
  Theme classic = load("zarvo-classic");
  // Nothing of the shadowed built-in is mixed in: the name falls back to the file's, the
  // description is empty and "menu.bar" ends at the user's default.
  EXPECT_EQ(classic.Name(), "zarvo-classic");
  EXPECT_EQ(classic.Description(), "");
  EXPECT_EQ(classic.Style("menu.bar"), kRed);
  // zarvo-dark sets every key itself, so the user's parent shows only through its extra key.
  Theme dark = load("zarvo-dark");
  EXPECT_EQ(dark.Name(), "Zarvo Dark");
  // Counted in the map, because Style would answer for a missing key as well.
  EXPECT_EQ(dark.Styles().count("only.mine"), 1u);
  EXPECT_EQ(dark.Style("only.mine"), kRed);
  // The parent is looked up with the directory of each call, so without one the built-in parent is
  // used again.
  EXPECT_EQ(Load("zarvo-dark", "")->Styles().count("only.mine"), 0u);

  auto names = Available(dir_);
  EXPECT_EQ(std::count(names.begin(), names.end(), "zarvo-classic"), 1);
}

// Each level puts its own place in front of the cause, so a child's message holds the complete
// message of its parent.
TEST_F(LoadTest, ErrorsSayWhereTheyHappenedOutsideIn) {
  // Colour names are matched with their case: "navy" is a colour in another test, "Navy" is not.
  std::string base = write("base", "[colors]\n\"menu.bar\" = { fg = \"Navy\" }\n");
  std::string child = write("child", "inherits = \"base\"\n");
  std::string broken = write("broken", "name = [\n");
  std::string typed = write("typed", "name = 3\n");
  std::string entry = write("entry", "[colors]\nmenu = { bold = \"yes\" }\n");
  std::string notTable = write("nottable", "[colors]\nmenu = \"red\"\n");
  // A directory that is named like a theme file counts as found, so loading it fails at the read
  // and not as an unknown theme.
  std::filesystem::create_directories(dir_ + "/folder.toml");
  struct Case {
    std::string name, message;
  } cases[] = {
      {"base", "theme: " + base + ": colors.\"menu.bar\": fg: unknown colour \"Navy\""},
      {"child", "theme: " + child + ": inherits \"base\": theme: " + base +
                    ": colors.\"menu.bar\": fg: unknown colour \"Navy\""},
      {"typed", "theme: " + typed + ": invalid TOML: name: expected string, not integer"},
      {"entry", "theme: " + entry + ": invalid TOML: colors.menu.bold: expected boolean, not string"},
      {"nottable", "theme: " + notTable + ": invalid TOML: colors.menu: expected table, not string"},
  };
  for (const auto& c : cases) EXPECT_EQ(error(c.name), c.message);
  EXPECT_THAT(error("broken"), StartsWith("theme: " + broken + ": invalid TOML: line 1, column"));
  EXPECT_THAT(error("folder"), StartsWith("theme: read " + dir_ + "/folder.toml: "));

  // A broken user file that a built-in theme inherits.
  std::string classic = write("zarvo-classic", "[colors]\ndefault = { bg = \"Navy\" }\n");
  // A built-in theme has no path and is reported as embedded, while its parent is reported by the
  // path of the user's file that shadows it.
  EXPECT_EQ(error("zarvo-dark"), "theme: embedded zarvo-dark: inherits \"zarvo-classic\": theme: " +
                                     classic + ": colors.\"default\": bg: unknown colour \"Navy\"");
}

// A broken user file is not replaced by the built-in theme it shadows. What comes back is a theme
// with the file's name and a single style.
TEST_F(LoadTest, DefaultNeverFails) {
  Theme good = Default(dir_);
  EXPECT_EQ(good.Name(), "Zarvo Classic");
  EXPECT_EQ(good.Style("editor.currentline").bg, Color::FromHex(0x00005f));

  write("zarvo-classic", "[colors]\ndefault = { fg = \"nope\" }\n");
  Theme fallback = Default(dir_);
  EXPECT_EQ(fallback.Name(), "zarvo-classic");
  EXPECT_EQ(fallback.Description(), "");
  EXPECT_EQ(fallback.Styles().size(), 1u);
  EXPECT_EQ(fallback.Style("editor.text"), FallbackStyle);
}

// User files add to the built-in list, and cobalt, which is in both, appears once. An empty or
// missing directory is no error.
TEST_F(LoadTest, AvailableIsTheSortedUnionOfBuiltinAndUserNames) {
  const std::vector<std::string> builtin = {
      "cappuccino",    "catppuccin-frappe", "catppuccin-latte", "cobalt",
      "corvend-light", "darcula",           "intellij-light",   "monochrome-dark",
      "monochrome-light", "zarvo-classic",  "zarvo-dark"};
  EXPECT_EQ(Available(""), builtin);
  EXPECT_EQ(Available(dir_ + "/missing"), builtin);

  write("Zebra", "");
  write("aardvark", "");
  write("cobalt", "");
  // This file, the one without a stem and the directory below must all stay out of the list.
  std::ofstream(dir_ + "/notes.txt") << "not a theme";
  std::ofstream(dir_ + "/.toml") << "no name";
  std::filesystem::create_directories(dir_ + "/dir.toml");
  std::vector<std::string> want = builtin;
  want.insert(want.end(), {"Zebra", "aardvark"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Available(dir_), want);
  EXPECT_EQ(want.front(), "Zebra");  // byte order: capitals first
}

}  // namespace
}  // namespace zg::theme
