#pragma once
// One file or folder of the project tree. A folder reads its entries the first time it is
// opened and keeps them until the tree is refreshed.

#include <memory>
#include <string>
#include <vector>

namespace zg::filetree {

class Tree;

class Node {
 public:
  Node(Tree& tree, std::string name, std::string path, bool isDir);
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  bool IsDir() const { return isDir_; }
  bool Expanded() const { return expanded_; }
  bool Loaded() const { return loaded_; }
  // Folders first, then files, each by name in byte order; ".git" is left out.
  const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }

  // Opens a folder, reading its entries when it has none yet or they may be out of date; does
  // nothing to a file.
  void Expand();
  // Closes a folder; its entries stay loaded.
  void Collapse();
  void Toggle();

 private:
  friend class Tree;

  // The folder's entries; an unreadable folder has none.
  std::vector<std::unique_ptr<Node>> readChildren();
  // Reads a loaded folder again. Folders still there keep their state: open ones are read again
  // at once, closed ones when next opened.
  void refresh();

  Tree* tree_;
  std::string name_;
  std::string path_;
  bool isDir_;
  bool expanded_ = false;
  bool loaded_ = false;
  bool stale_ = false;  // loaded, but the folder was refreshed while closed
  std::vector<std::unique_ptr<Node>> children_;
};

}  // namespace zg::filetree
