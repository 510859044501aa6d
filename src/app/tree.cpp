// The project tree window: one at most, opening files in editor windows.

#include "app/app.hpp"

namespace zg::app {

// treeWindow_ doubles as the sign that a tree is open. closeTree clears it, so the next call
// builds a new tree from the directory that is current then.
void App::ProjectTree() {
  if (treeWindow_) {
    desktop_->Focus(treeWindow_);
    return;
  }
  std::string cwd = CurrentDir();
  if (cwd.empty()) {
    ShowMessage("Project tree", "Cannot tell which directory this is:\n" + SystemError("getcwd", errno).Message());
    return;
  }
  auto view = filetree::View::NewView(cwd);
  if (!view) {
    ShowMessage("Project tree", view.error().Message());
    return;
  }
  (*view)->OnOpen = [this](const std::string& path) { Open(path); };
  treeView_ = *view;
  treeWindow_ = ui::Window::NewWindow(treeView_->Title(), treeView_);
  treeWindow_->OnClose = [this] {
    closeTree();
    return true;
  };
  addWindow(treeWindow_);
}

// Does no harm without an open tree, as resetting null pointers has no effect. The window leaves
// the desktop before the pointer to it is dropped.
void App::closeTree() {
  if (treeWindow_) desktop_->Remove(treeWindow_);
  treeWindow_.reset();
  treeView_.reset();
  completion_->Hide();
}

}  // namespace zg::app
