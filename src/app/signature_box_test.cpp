// The signature box: which part of the label is the active parameter, however the server gives
// it, and where the box goes.
#include "app/signature_box.hpp"

#include <gtest/gtest.h>

#include "platform/unicode.hpp"
#include "theme/test_support.hpp"

namespace zg::app {
namespace {

lsp::SignatureHelp helpOf(std::string label, std::vector<lsp::ParameterInformation> params, int active,
                          int ownActive = -1) {
  lsp::SignatureHelp h;
  h.Signatures.push_back({std::move(label), "", std::move(params), ownActive});
  h.ActiveParameter = active;
  return h;
}

TEST(SignatureBox, TheActiveParameterIsFoundByPlaceOrByName) {
  struct Case {
    const char* what;
    lsp::SignatureHelp help;
    std::string active;  // the runes marked, "" for none
  } cases[] = {
      {"by place", helpOf("area(w, h)", {{"", 5, 6}, {"", 8, 9}}, 1), "h"},
      // UTF-16 places after a character outside the basic plane
      {"by place past an emoji", helpOf("f😀(aa, bb)", {{"", 4, 6}, {"", 8, 10}}, 0), "aa"},
      // a name that also stands before the parenthesis is looked for after it
      {"by name", helpOf("x(y int, x int)", {{"y int"}, {"x int"}}, 1), "x int"},
      {"the signature's own active parameter wins", helpOf("g(a, b)", {{"", 2, 3}, {"", 5, 6}}, 0, 1), "b"},
      {"past the last parameter", helpOf("g(a)", {{"", 2, 3}}, 3), ""},
      {"without parameters", helpOf("now()", {}, 0), ""},
  };
  for (const auto& c : cases) {
    SignatureLine line = SignatureLineOf(c.help);
    std::string marked = line.From < 0 ? "" : unicode::Encode(line.Text.substr(static_cast<std::size_t>(line.From),
                                                                                static_cast<std::size_t>(line.To - line.From)));
    EXPECT_EQ(marked, c.active) << c.what;
  }
  lsp::SignatureHelp two = helpOf("f(a)", {{"", 2, 3}}, 0);
  two.Signatures.push_back({"f(a, b)", "", {}, -1});
  two.ActiveSignature = 1;
  EXPECT_EQ(unicode::Encode(SignatureLineOf(two).Text), "f(a, b)  (2/2)");
}

TEST(SignatureBox, SitsAboveTheCursorLineOrBelowItOnTheTopRow) {
  constexpr std::string_view keys[] = {"signature", "signature.parameter"};
  const theme::testing::KeyedTheme theme(keys);
  const ui::Rect area{0, 1, 40, 20};
  SignatureBox box;
  box.Show(helpOf("area(w, h)", {{"", 5, 6}, {"", 8, 9}}, 1), 10, 5, area);
  ASSERT_TRUE(box.Visible());
  EXPECT_EQ(box.Bounds(), (ui::Rect{9, 4, 12, 1}));
  MemoryScreen drawn(40, 22);
  box.Draw(ui::Painter(drawn), theme.Get());
  EXPECT_EQ(drawn.RowText(4, 9, 12), " area(w, h) ");
  EXPECT_EQ(theme.KeyAt(drawn, 10, 4), "signature");
  EXPECT_EQ(theme.KeyAt(drawn, 18, 4), "signature.parameter");

  box.Show(helpOf("area(w, h)", {}, 0), 38, 1, area);  // the top row, near the right edge
  EXPECT_EQ(box.Bounds(), (ui::Rect{28, 2, 12, 1}));
  box.Show(lsp::SignatureHelp{}, 10, 5, area);
  EXPECT_FALSE(box.Visible());
}

}  // namespace
}  // namespace zg::app
