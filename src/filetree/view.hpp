#pragma once
// The project tree's window content: the outline with a selection, opened and closed with the
// keys and the mouse; choosing a file hands its path to OnOpen.

#include <functional>
#include <memory>
#include <string>

#include "filetree/tree.hpp"
#include "ui/widget.hpp"

namespace zg::filetree {

inline constexpr int wheelStep = 3;  // rows per wheel notch

class View : public ui::FocusBox {
 public:
  explicit View(std::unique_ptr<filetree::Tree> tree) : tree_(std::move(tree)) {}
  // The view of the tree of root; errors as Tree::New.
  static zg::Result<std::shared_ptr<View>> NewView(const std::string& root, Lister lister = {});

  std::string Title() const { return tree_->Root().Name(); }
  // The absolute path of the root folder.
  const std::string& Root() const { return tree_->Root().Path(); }
  const filetree::Tree& Tree() const { return *tree_; }
  int Selected() const { return selected_; }
  int Top() const { return top_; }

  // Reads the open folders again and keeps the selection on the same path when it is still
  // shown, else at the same index.
  void Refresh();
  // On a folder, opens or closes it; on a file, calls OnOpen with its path.
  void Choose();

  std::function<void(const std::string& path)> OnOpen;

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  int rowCount() const { return static_cast<int>(tree_->Rows().size()); }
  const Row& row(int i) const { return tree_->Rows()[static_cast<std::size_t>(i)]; }
  void select(int index);  // clamped to the rows
  void left();
  void right();

  std::unique_ptr<filetree::Tree> tree_;
  int selected_ = 0;
  int top_ = 0;
  bool pressed_ = false;  // the primary button is held since a press inside the view
};

}  // namespace zg::filetree
