/*
 * Builds a folder outline and flattens its open part into rows. New makes the root path absolute,
 * checks that it is a folder and expands it before handing the tree out. Rows walks the open nodes
 * only while the stale mark is set and otherwise returns the kept list; Refresh has the root read
 * again and sets that mark.
 */
#include "filetree/tree.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files.hpp"

namespace zg::filetree {

zg::Result<std::unique_ptr<Tree>> Tree::New(const std::string& root, Lister lister) {
  std::string abs = AbsolutePath(root);
  if (abs.empty() || abs[0] != '/') {
    return Fail(Wrapf(Error("the working directory cannot be determined"), "resolving {}", root));
  }
  struct stat st {};
  if (::stat(abs.c_str(), &st) != 0) return Fail(Wrapf(SystemError("stat " + abs, errno), "reading {}", abs));
  if (!S_ISDIR(st.st_mode)) return Fail(Errorf("{} is not a directory", abs));

  std::unique_ptr<Tree> tree(new Tree());
  tree->lister_ = lister ? std::move(lister) : Lister([](const std::string& folder) { return ListDir(folder); });
  tree->root_ = std::make_unique<Node>(*tree, BaseName(abs), abs, true);
  tree->root_->Expand();
  return tree;
}

const std::vector<Row>& Tree::Rows() const {
  if (!stale_) return rows_;
  rows_.clear();
  struct Level {
    const std::vector<std::unique_ptr<Node>>* nodes;
    std::size_t next;
  };
  // One level per open folder on the way down, so a row's depth is the stack size less one: an
  // entry two folders below the root gets 2.
  std::vector<Level> stack = {{&root_->Children(), 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.nodes->size()) {
      stack.pop_back();
      continue;
    }
    Node* node = (*level.nodes)[level.next++].get();
    rows_.push_back({node, static_cast<int>(stack.size()) - 1});
    // The push may move the levels in memory, so the reference taken above must not be used after
    // it.
    if (node->Expanded()) stack.push_back({&node->Children(), 0});
  }
  stale_ = false;
  return rows_;
}

void Tree::Refresh() {
  root_->refresh();
  changed();
}

}  // namespace zg::filetree
