#pragma once
// The Call stack window's content: the session's threads, and under the chosen one its frames,
// the frame shown marked. Choosing a thread selects it; choosing a frame selects it in the
// session and tells OnFrame, so the application can show its line.

#include <functional>
#include <vector>

#include "dap/debugger.hpp"
#include "dap/row_list.hpp"

namespace zg::dap {

class CallStackView : public RowList {
 public:
  explicit CallStackView(Debugger& debugger) : debugger_(debugger) {}

  std::function<void(const Frame& frame)> OnFrame;

 protected:
  std::int64_t rowCount() const override;
  void drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
               const theme::Theme& theme) override;
  std::string emptyText() const override;
  void showing(std::int64_t first, std::int64_t count) override;
  void choose(std::int64_t row) override;

 private:
  // A row: a thread, a frame of the chosen thread, or the row that says more frames are coming.
  struct Line {
    const Thread* thread = nullptr;
    int frame = -1;
    bool more = false;
  };
  Line line(std::int64_t row) const;

  Debugger& debugger_;
};

}  // namespace zg::dap
