/*
 * Shows the project's folders in a single window and reloads them on request. The window and its
 * view are held weakly, so once they are gone Show builds new ones and Refresh does nothing.
 */
#include "app/project_tree.hpp"

namespace zg::app {

namespace {

class TreePane : public Pane {
 public:
  // The base is initialised before the member, so it copies the pointer before it is moved.
  explicit TreePane(std::shared_ptr<filetree::View> view) : Pane(view), view_(std::move(view)) {}
  std::string Title() const override { return view_->Title(); }

 private:
  std::shared_ptr<filetree::View> view_;
};

}  // namespace

void ProjectTree::Show() {
  if (auto w = window_.lock()) {
    host_.desktop().Focus(w);
    return;
  }
  auto view = filetree::View::NewView(host_.projectDir());
  if (!view) {
    host_.ShowMessage("Project tree", view.error().Message());
    return;
  }
  (*view)->OnOpen = [this](const std::string& path) { host_.Open(path); };
  view_ = *view;
  window_ = host_.addWindow(std::make_shared<TreePane>(*view));
}

void ProjectTree::Refresh() {
  if (auto v = view_.lock()) v->Refresh();
}

}  // namespace zg::app
