#pragma once
// The project tree window: one at most, opening files in editor windows.

#include <memory>

#include "app/host.hpp"
#include "app/pane.hpp"
#include "filetree/view.hpp"

namespace zg::app {

class ProjectTree {
 public:
  explicit ProjectTree(Host& host) : host_(host) {}

  // Opens the tree window, or brings it to the front.
  void Show();
  // Reads the folders shown again (after a save or a tool run).
  void Refresh();

 private:
  Host& host_;
  std::weak_ptr<ui::Window> window_;
  std::weak_ptr<filetree::View> view_;
};

}  // namespace zg::app
