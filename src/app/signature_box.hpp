#pragma once
// The signature box: one row above the cursor's line (below it on the top row) holding the
// signature of the call being typed, its active parameter in a style of its own.

#include <string>

#include "lsp/signature_help.hpp"
#include "ui/widget.hpp"

namespace zg::app {

// What the box shows for an answer: the active signature's label, " (2/3)" after it when
// there are several, and the runes [From, To) of its active parameter (-1 when none).
struct SignatureLine {
  std::u32string Text;
  int From = -1, To = -1;
};
SignatureLine SignatureLineOf(const lsp::SignatureHelp& help);

class SignatureBox : public ui::Box {
 public:
  // Shows the line for help near the cursor cell, inside area; hides for an answer without
  // signatures.
  void Show(const lsp::SignatureHelp& help, int cursorX, int cursorY, const ui::Rect& area);
  void Hide() { visible_ = false; }
  bool Visible() const { return visible_; }
  const SignatureLine& Line() const { return line_; }

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;

 private:
  SignatureLine line_;
  bool visible_ = false;
};

}  // namespace zg::app
