/*
 * Builds the project tree lazily: a folder's entries are read on its first expansion, and listings
 * go through the lister held by the tree. Expanding and collapsing report to the tree, whereas
 * refresh only updates nodes. A refresh reads open folders again at once and marks closed ones
 * stale, which their next Expand acts on.
 */
#include "filetree/node.hpp"

#include <algorithm>
#include <unordered_map>

#include "filetree/tree.hpp"
#include "platform/files.hpp"

namespace zg::filetree {

Node::Node(Tree& tree, std::string name, std::string path, bool isDir)
    : tree_(&tree), name_(std::move(name)), path_(std::move(path)), isDir_(isDir) {}

void Node::Expand() {
  if (!isDir_) return;
  if (!loaded_) {
    children_ = readChildren();
    loaded_ = true;
  } else if (stale_) {
    refresh();
  }
  expanded_ = true;
  tree_->changed();
}

void Node::Collapse() {
  if (!expanded_) return;
  expanded_ = false;
  tree_->changed();
}

void Node::Toggle() {
  if (expanded_) {
    Collapse();
  } else {
    Expand();
  }
}

std::vector<std::unique_ptr<Node>> Node::readChildren() {
  std::vector<std::unique_ptr<Node>> out;
  auto entries = tree_->lister_(path_);
  // A failed listing gives the same result as an empty folder.
  if (!entries) return out;
  // Listed in byte order already; folders move to the front keeping that order.
  std::stable_partition(entries->begin(), entries->end(), [](const DirEntry& e) { return e.isDir; });
  out.reserve(entries->size());
  for (DirEntry& e : *entries) {
    if (e.name == ".git") continue;
    std::string path = JoinPath(path_, e.name);
    out.push_back(std::make_unique<Node>(*tree_, std::move(e.name), std::move(path), e.isDir));
  }
  return out;
}

void Node::refresh() {
  std::unordered_map<std::string, std::unique_ptr<Node>> old;
  for (auto& child : children_) {
    // Loaded folders are moved out before children_ is replaced. Files and folders never loaded
    // are destroyed and built anew, so pointers to them do not survive a refresh.
    if (child->isDir_ && child->loaded_) old.emplace(child->name_, std::move(child));
  }
  children_ = readChildren();
  stale_ = false;
  for (auto& child : children_) {
    if (!child->isDir_) continue;
    auto found = old.find(child->name_);
    if (found == old.end()) continue;
    // The old node replaces the new one, keeping its address and its subtree.
    child = std::move(found->second);
    if (child->expanded_) {
      child->refresh();
    } else {
      child->stale_ = true;
    }
  }
}

}  // namespace zg::filetree
