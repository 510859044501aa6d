#pragma once
// The Breakpoints window's content: the exception filters the adapter offers, the function
// breakpoints and the breakpoints of each file, each with a box to tick. Space turns the chosen
// one on or off, Del removes it, Enter on a line's breakpoint hands its place to OnOpen. Running
// sessions hear of every change at once.

#include <functional>
#include <string>

#include "dap/debugger.hpp"
#include "dap/row_list.hpp"

namespace zg::dap {

class BreakpointsView : public RowList {
 public:
  explicit BreakpointsView(Debugger& debugger) : debugger_(debugger) {}

  std::function<void(const std::string& path, int line)> OnOpen;

 protected:
  std::int64_t rowCount() const override;
  void drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
               const theme::Theme& theme) override;
  std::string emptyText() const override { return "No breakpoints"; }
  void choose(std::int64_t row) override;
  bool rowKey(const KeyEvent& key) override;
  bool clicked(std::int64_t row, int x) override;

 private:
  // A row: an exception filter, a function breakpoint, or a file's breakpoint.
  struct Item {
    const ExceptionFilter* filter = nullptr;
    int function = -1;
    const std::string* path = nullptr;
    const SourceBreakpoint* line = nullptr;
  };
  Item item(std::int64_t row) const;
  void toggle(std::int64_t row);

  Debugger& debugger_;
};

}  // namespace zg::dap
