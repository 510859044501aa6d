#pragma once
// The patterned area between the menu bar and the status bar holding the overlapping windows,
// back to front; the last window is the active one and the order is also the numbering.

#include <memory>
#include <vector>

#include "ui/window.hpp"

namespace zg::ui {

class Desktop : public Box {
 public:
  static std::shared_ptr<Desktop> NewDesktop() { return std::make_shared<Desktop>(); }

  void Add(const std::shared_ptr<Window>& w);
  bool Remove(const std::shared_ptr<Window>& w);
  bool Focus(const std::shared_ptr<Window>& w);
  void Next();
  bool FocusNumber(int n);
  std::shared_ptr<Window> Active() const;
  const std::vector<std::shared_ptr<Window>>& Windows() const { return windows_; }
  int Count() const { return static_cast<int>(windows_.size()); }
  void ToggleMaximize(Window& w);
  void Tile();
  void Cascade();

  void SetBounds(const Rect& r) override;
  void Draw(const Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  void renumber();
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace zg::ui
