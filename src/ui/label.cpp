/*
 * Draws one line of text in the dialog label style, limited to the widget's width.
 */
#include "ui/label.hpp"

#include "theme/theme.hpp"

namespace zg::ui {

void Label::Draw(const Painter& painter, const theme::Theme& theme) {
  painter.Sub(bounds_).TextLimited(0, 0, bounds_.W, text_, theme.Style("dialog.label"));
}

}  // namespace zg::ui
