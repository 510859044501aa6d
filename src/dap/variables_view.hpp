#pragma once
// The Variables window's content, and the Watches window's: a tree of names and values, opened
// and closed with Right and Left (or a click on its mark), large arrays fetched a page at a time
// as their rows come into view. A value is edited in place (F2, or Enter on a row without
// children) where the adapter can set variables. The watches tree has one root per expression:
// Ins adds one, Del removes the chosen one, F2 or Enter on it edits it.

#include <functional>
#include <memory>
#include <string>

#include "dap/debugger.hpp"
#include "dap/row_list.hpp"
#include "ui/input_line.hpp"

namespace zg::dap {

class VariablesView : public RowList {
 public:
  enum Kind { Variables, Watches };
  VariablesView(Debugger& debugger, Kind kind) : debugger_(debugger), kind_(kind) {}

  // Whether a value or an expression is being edited.
  bool Editing() const { return editor_ != nullptr; }
  // A message for the status bar: why a value could not be set.
  std::function<void(const std::string& text)> OnMessage;

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;
  void SetFocused(bool focused) override;

 protected:
  std::int64_t rowCount() const override;
  void drawRow(const ui::Painter& p, std::int64_t row, const Style& base, bool selected,
               const theme::Theme& theme) override;
  std::string emptyText() const override;
  void showing(std::int64_t first, std::int64_t count) override;
  void choose(std::int64_t row) override;
  bool rowKey(const KeyEvent& key) override;
  bool clicked(std::int64_t row, int x) override;

 private:
  VarTree* tree() const;
  // The session's watch results, or only the expressions while no session shows them.
  bool expressionsOnly() const;
  VarRow rowAt(std::int64_t row) const;
  void edit(std::int64_t row, bool expression, std::string text);
  void commit();

  Debugger& debugger_;
  Kind kind_;
  std::shared_ptr<ui::InputLine> editor_;
  std::int64_t editRow_ = -1;
  bool editingExpression_ = false;
  bool adding_ = false;
};

}  // namespace zg::dap
