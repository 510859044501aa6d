#include "app/project_tree.hpp"

#include "workspace/file_walker.hpp"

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
  // Everything of the project shows, what .gitignore ignores as well; the walk leaves out
  // .git and sees links for what they are.
  std::string root = host_.projectDir();
  auto view = filetree::View::NewView(root, [root](const std::string& folder) -> Result<std::vector<DirEntry>> {
    auto listed = workspace::ListFolder(root, folder, {.Ignored = true});
    if (!listed) return Fail(listed.error());
    std::vector<DirEntry> entries;
    for (auto& e : *listed) entries.push_back({BaseName(e.Path), e.IsDir, e.IsLink});
    return entries;
  });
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
