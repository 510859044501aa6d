#pragma once
// The Debug console window's content: the session's output, wrapped to the width and kept at
// its end while new lines come, with an input line below it whose expressions are evaluated in
// the chosen frame (Up and Down bring back earlier ones). Drawing walks back from the last row
// shown, so it costs what the window shows whatever the console holds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dap/debugger.hpp"
#include "ui/input_line.hpp"
#include "ui/widget.hpp"

namespace zg::dap {

class ConsoleView : public ui::FocusBox {
 public:
  explicit ConsoleView(Debugger& debugger);

  // Whether the view keeps to the end of the output.
  bool Following() const { return follow_; }
  const ui::InputLine& Input() const { return *input_; }

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;
  void SetBounds(const ui::Rect& r) override;
  void SetFocused(bool focused) override;

 private:
  // A place in the output: a line, by its number since the console began, and a row of it.
  struct Place {
    std::uint64_t line = 0;
    int row = 0;
  };
  int outputRows() const { return std::max(0, bounds_.H - 1); }
  int textWidth() const { return std::max(1, bounds_.W - 1); }
  // Scrolls by rows, up when negative.
  void scroll(int rows);
  Place end() const;
  Place step(Place from, int rows) const;
  void history(int direction);

  Debugger& debugger_;
  std::shared_ptr<ui::InputLine> input_;
  bool follow_ = true;
  Place top_;  // the first row shown, when not following
  std::vector<std::string> history_;
  std::size_t recalled_ = 0;  // history_.size() when nothing is recalled
};

}  // namespace zg::dap
