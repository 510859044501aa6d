/*
 * Checks the reading of colour values from three sides: a table of accepted values, a table of
 * refused ones with their full messages, and a word list of extended names. A result has two
 * layers: the outer one tells whether the value was understood, the inner optional whether it sets
 * a colour. The tests therefore assert the outer layer before they look at the inner one. They
 * share no state and can run in any order.
 */
#include "theme/color.hpp"

#include <sstream>

#include <gtest/gtest.h>

namespace zg::theme {
namespace {

// Covers both spellings of grey, trimming around names and hex values, and hex digits in either
// case.
TEST(ParseColor, NamesHexAndNoColourValues) {
  struct Case {
    std::string value;
    std::optional<Color> want;  // nullopt: sets no colour
  } cases[] = {
      {"black", Color::Palette(0)},
      {"navy", Color::Palette(4)},
      {"silver", Color::Palette(7)},
      {"gray", Color::Palette(8)},
      {"grey", Color::Palette(8)},
      {"white", Color::Palette(15)},
      {"  navy\t", Color::Palette(4)},
      {"aliceblue", Color::FromHex(0xf0f8ff)},
      {"rebeccapurple", Color::FromHex(0x663399)},
      {"lightgoldenrodyellow", Color::FromHex(0xfafad2)},
      {"darkgrey", Color::FromHex(0xa9a9a9)},
      {"darkslategrey", Color::FromHex(0x2f4f4f)},
      {"slategrey", Color::FromHex(0x708090)},
      {"yellowgreen", Color::FromHex(0x9acd32)},
      {"#00005f", Color::FromHex(0x00005f)},
      {"#8F8f8F", Color::FromHex(0x8f8f8f)},
      {" #abcdef ", Color::FromHex(0xabcdef)},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"default", std::nullopt},
      {"DeFault", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = ParseColor(c.value);
    ASSERT_TRUE(got) << c.value << ": " << got.error().Message();
    // Compares the optional as a whole, so a value that should set no colour fails if it yields
    // one, and the other way round.
    EXPECT_EQ(*got, c.want) << c.value;
  }
}

// Names are case-sensitive, so "Navy" fails although "DeFault" is accepted above. Hex values need
// the "#" and exactly six digits.
TEST(ParseColor, RefusesWhatIsNotExactlyAColour) {
  struct Case {
    std::string value, message;
  } cases[] = {
      {"Navy", "unknown colour \"Navy\""},
      {" default", "unknown colour \" default\""},  // no-colour values are not trimmed
      {" - ", "unknown colour \" - \""},
      {"#12345", "unknown colour \"#12345\""},
      {"#1234567", "unknown colour \"#1234567\""},
      {"#12345g", "unknown colour \"#12345g\""},
      {"00005f", "unknown colour \"00005f\""},
      {"color15", "unknown colour \"color15\""},
  };
  for (const auto& c : cases) {
    auto got = ParseColor(c.value);
    ASSERT_FALSE(got) << c.value;
    // The message must quote the value as written: without its spaces, " - " would read like the
    // accepted "-".
    EXPECT_EQ(got.error().Message(), c.message);
  }
}

TEST(ParseColor, EveryExtendedNameIsATrueColour) {
  std::istringstream names(
      "aliceblue antiquewhite aquamarine azure beige bisque blanchedalmond blueviolet brown "
      "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson darkblue "
      "darkcyan darkgoldenrod darkgray darkgreen darkkhaki darkmagenta darkolivegreen darkorange "
      "darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkturquoise "
      "darkviolet deeppink deepskyblue dimgray dodgerblue firebrick floralwhite forestgreen "
      "gainsboro ghostwhite gold goldenrod greenyellow honeydew hotpink indianred indigo ivory "
      "khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan "
      "lightgoldenrodyellow lightgray lightgreen lightpink lightsalmon lightseagreen lightskyblue "
      "lightslategray lightsteelblue lightyellow limegreen linen mediumaquamarine mediumblue "
      "mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise "
      "mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite oldlace olivedrab "
      "orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip "
      "peachpuff peru pink plum powderblue rebeccapurple rosybrown royalblue saddlebrown salmon "
      "sandybrown seagreen seashell sienna skyblue slateblue slategray snow springgreen steelblue "
      "tan thistle tomato turquoise violet wheat whitesmoke yellowgreen");
  int count = 0;
  for (std::string name; names >> name; ++count) {
    auto got = ParseColor(name);
    ASSERT_TRUE(got && *got) << name;
    // An extended name must give a 24-bit value, not one of the palette entries that "navy" or
    // "gray" stand for.
    EXPECT_TRUE((*got)->IsRGB()) << name;
    // The list holds only the "gray" spellings; the other is derived, "darkslategray" becoming
    // "darkslategrey", and must give the same colour.
    if (name.find("gray") != std::string::npos) {
      std::string grey = name;
      grey.replace(grey.find("gray"), 4, "grey");
      EXPECT_EQ(ParseColor(grey).value(), *got) << grey;
    }
  }
  // Catches a name dropped from the list, which the loop alone would not notice. Derived "grey"
  // spellings are not counted.
  EXPECT_EQ(count, 123);
}

}  // namespace
}  // namespace zg::theme
