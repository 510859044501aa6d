#pragma once
// What the debugger's list views share: rows with a selection that the movement keys, clicks
// and the wheel move, drawn from the first visible row only, with a scroll bar in the last
// column. A view says how many rows there are and draws one; nothing here walks all of them.

#include <cstdint>
#include <string>

#include "theme/theme.hpp"
#include "ui/widget.hpp"

namespace zg::dap {

inline constexpr int wheelRows = 3;

class RowList : public ui::FocusBox {
 public:
  std::int64_t Selected() const { return selected_; }
  std::int64_t Top() const { return top_; }
  // Selects the row, clamped to the rows, and scrolls it into view at the next draw.
  void Select(std::int64_t row);

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 protected:
  virtual std::int64_t rowCount() const = 0;
  // Draws the row in p, a painter of its line less the scroll bar, over a background filled in
  // base (the selection's style on the selected row).
  virtual void drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
                       const theme::Theme& theme) = 0;
  // Shown when there are no rows.
  virtual std::string emptyText() const = 0;
  // Called before the rows from first on are drawn, count of them: the time to fetch them.
  virtual void showing(std::int64_t first, std::int64_t count) {}
  // Enter on a row, or a click on the selected one.
  virtual void choose(std::int64_t row) {}
  // The view's own keys, tried before the movement keys.
  virtual bool rowKey(const KeyEvent& key) { return false; }
  // A click at column x of a row (relative to the view), before it selects; true when taken.
  virtual bool clicked(std::int64_t row, int x) { return false; }
  // The rows the list draws: all of them, less what a view keeps for itself below.
  virtual int listHeight() const { return bounds_.H; }

  std::int64_t selected_ = 0;
  std::int64_t top_ = 0;
};

}  // namespace zg::dap
