// F1 while the program is stopped: the value of the expression under the cursor.

#include "app/debug_commands.hpp"
#include "app/language_commands.hpp"
#include "buffer/buffer.hpp"
#include "dap/fields.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

bool isDigit(char32_t r) { return r >= U'0' && r <= U'9'; }

}  // namespace

std::string HoverExpression(std::u32string_view line, int col) {
  auto word = [&](std::size_t i) { return i < line.size() && buffer::IsWordRune(line[i]); };
  auto at = static_cast<std::size_t>(std::max(col, 0));
  if (!word(at)) {
    if (at == 0 || !word(at - 1)) return {};
    --at;  // just after a name
  }
  std::size_t start = at, end = at;
  while (word(end)) ++end;
  while (start > 0 && word(start - 1)) --start;
  // The names it is a member of, left of it: "a.b" for b.
  while (start >= 2 && line[start - 1] == U'.' && word(start - 2)) {
    start -= 2;
    while (start > 0 && word(start - 1)) --start;
  }
  if (isDigit(line[start])) return {};  // a number, or a number's fraction
  return unicode::Encode(line.substr(start, end - start));
}

bool Debugging::Hover(std::function<void()> otherwise) {
  dap::Session* s = stoppedSession();
  editor::View* view = host_.activeView();
  auto doc = host_.activeDocument();
  if (!s || !view || !doc) return false;
  buffer::Position c = view->Cursor();
  std::u32string line;
  view->Buffer().LineRunes(c.Line, line);
  std::string expression = HoverExpression(line, c.Col);
  if (expression.empty()) return false;
  CancelHover();
  AskedAbout about{doc, doc->Version()};
  hover_ = s->Evaluate(expression, "hover", [this, expression, about, otherwise](Result<Json> body) {
    hover_ = 0;
    if (!about.Unchanged()) return;
    std::string value = body ? dap::StringIn(*body, "result") : "";
    if (value.empty()) {
      if (otherwise) otherwise();
      return;
    }
    std::string type = dap::StringIn(*body, "type");
    host_.ShowMessage(expression, type.empty() ? value : value + "\n\n" + type);
  });
  return true;
}

bool Debugging::CancelHover() {
  if (hover_ == 0) return false;
  if (dap::Session* s = debugger_->Session()) s->Abandon(hover_);
  hover_ = 0;
  return true;
}

}  // namespace zg::app
