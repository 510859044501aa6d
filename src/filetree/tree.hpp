#pragma once
// The outline of the files and folders under a root folder, read folder by folder as they are
// opened, and its visible rows.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filetree/node.hpp"
#include "platform/error.hpp"
#include "platform/files.hpp"

namespace zg::filetree {

// A visible entry: the node and how deep it lies (0 for the root's entries).
struct Row {
  filetree::Node* Node = nullptr;
  int Depth = 0;
};

// Lists one folder: its entries in byte order of names. The program gives the project's walk;
// without one, the folder's entries as the file system has them.
using Lister = std::function<zg::Result<std::vector<DirEntry>>(const std::string& folder)>;

class Tree {
 public:
  // The tree of the folder root, with the root read and open. Errors: "resolving <root>: ...",
  // "reading <absolute root>: ...", "<absolute root> is not a directory".
  static zg::Result<std::unique_ptr<Tree>> New(const std::string& root, Lister lister = {});

  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  Node& Root() { return *root_; }
  const Node& Root() const { return *root_; }
  // The entries of the open folders in outline order; the root itself is not a row. Kept
  // between calls and made again only after a folder was opened, closed or refreshed.
  const std::vector<Row>& Rows() const;
  // Reads the open folders again, keeping them open.
  void Refresh();

 private:
  friend class Node;
  Tree() = default;
  void changed() { stale_ = true; }

  Lister lister_;
  std::unique_ptr<Node> root_;
  mutable std::vector<Row> rows_;
  mutable bool stale_ = true;
};

}  // namespace zg::filetree
