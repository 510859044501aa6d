/*
 * Turns a signature help answer into one line of runes with a marked range, and shows it in a
 * one-row box by the cursor. Show builds the line, decides whether it can be seen and sets the
 * bounds, which Draw then relies on. The range counts runes, so places given in UTF-16 units are
 * converted first.
 */
#include "app/signature_box.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "lsp/columns.hpp"
#include "platform/unicode.hpp"
#include "theme/theme.hpp"

namespace zg::app {

SignatureLine SignatureLineOf(const lsp::SignatureHelp& help) {
  SignatureLine line;
  // Must come before the clamp, whose upper bound would be -1 for an empty list.
  if (help.Signatures.empty()) return line;
  std::size_t which = static_cast<std::size_t>(std::clamp(help.ActiveSignature, 0, static_cast<int>(help.Signatures.size()) - 1));
  const lsp::SignatureInformation& sig = help.Signatures[which];
  line.Text = unicode::Decode(sig.Label);
  // The signature's own index wins over the answer's. One past the parameters leaves the range at
  // -1, with nothing marked.
  int active = sig.ActiveParameter >= 0 ? sig.ActiveParameter : help.ActiveParameter;
  if (active >= 0 && active < static_cast<int>(sig.Parameters.size())) {
    const lsp::ParameterInformation& p = sig.Parameters[static_cast<std::size_t>(active)];
    if (p.Start >= 0 && p.End >= p.Start) {
      line.From = lsp::UTF16ToRune(sig.Label, p.Start);
      line.To = lsp::UTF16ToRune(sig.Label, p.End);
    } else if (!p.Label.empty()) {
      // Given as text: the first place it stands after the opening parenthesis.
      std::u32string name = unicode::Decode(p.Label);
      std::size_t open = line.Text.find(U'(');
      std::size_t at = line.Text.find(name, open == std::u32string::npos ? 0 : open);
      if (at != std::u32string::npos) {
        line.From = static_cast<int>(at);
        line.To = static_cast<int>(at + name.size());
      }
    }
  }
  // Added at the end, so the range found above still holds.
  if (help.Signatures.size() > 1) line.Text += unicode::Decode(fmt::format("  ({}/{})", which + 1, help.Signatures.size()));
  return line;
}

void SignatureBox::Show(const lsp::SignatureHelp& help, int cursorX, int cursorY, const ui::Rect& area) {
  line_ = SignatureLineOf(help);
  // Two columns go to the margins, and a second row is needed when the box must sit below the
  // cursor.
  visible_ = !line_.Text.empty() && area.W > 2 && area.H > 1;
  if (!visible_) return;
  int width = std::min(unicode::StringWidth(line_.Text) + 2, area.W);
  int x = std::clamp(cursorX - 1, area.X, area.X + area.W - width);
  int y = cursorY - 1 >= area.Y ? cursorY - 1 : cursorY + 1;
  bounds_ = {x, y, width, 1};
}

void SignatureBox::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  if (!visible_) return;
  ui::Painter p = painter.Sub(bounds_);
  Style text = theme.Style("signature"), parameter = theme.Style("signature.parameter");
  p.Clear(text);
  // A line wider than the box shows from where the active parameter still fits.
  std::u32string_view shown = line_.Text;
  int room = bounds_.W - 2, skip = 0;
  // With runes one column wide, To = 30 and room = 20 give skip = 10, so the parameter ends at the
  // right edge.
  if (line_.To > 0 && unicode::StringWidth(shown.substr(0, static_cast<std::size_t>(line_.To))) > room) {
    skip = line_.To - static_cast<int>(unicode::FitWidth(shown.substr(0, static_cast<std::size_t>(line_.To)), room));
  }
  shown = shown.substr(static_cast<std::size_t>(skip));
  shown = shown.substr(0, unicode::FitWidth(shown, room));
  p.StyledText(1, 0, shown, [&](std::size_t i) {
    int at = static_cast<int>(i) + skip;
    return at >= line_.From && at < line_.To ? parameter : text;
  });
}

}  // namespace zg::app
