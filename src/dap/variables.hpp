#pragma once
// A tree of variables as a debug adapter gives them: scopes (or watch expressions) at the top,
// each with children fetched when it is expanded. Children that the adapter counts as indexed
// (the elements of a large array) are fetched a page at a time, only for the rows that are
// looked at, so an array of a hundred million elements costs what the screen shows.
//
// Rows are counted, not listed: every node knows how many rows it takes, and a row is found by
// walking down past the few expanded nodes, so nothing here grows with the number of children.
// Which nodes are expanded is remembered by their names from the top, so a tree rebuilt after
// a step opens the same way.
//
// Used on the owner's thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::dap {

// How many indexed children one request fetches.
inline constexpr std::int64_t PageSize = 100;

// A variable, scope or evaluated expression as the adapter describes it.
struct Variable {
  std::string Name{};
  std::string Value{};
  std::string Type{};
  std::string EvaluateName{};
  std::int64_t Reference = 0;  // its children's handle; 0 when it has none
  std::int64_t Named = 0;      // how many named children it says it has, when it says
  std::int64_t Indexed = 0;    // how many indexed children (array elements)
  bool Expensive = false;      // a scope whose variables are costly to fetch: not opened by itself
};

// A variable of a "variables" answer, a scope of a "scopes" answer, or an "evaluate" result.
Variable DecodeVariable(const Json& j);

class VarNode {
 public:
  Variable V;
  VarNode* Parent = nullptr;
  int Depth = 0;
  std::int64_t Slot = 0;  // its place among its parent's children
  bool Expanded = false;
  std::string Failure;   // why its children could not be fetched
  bool Changed = false;  // its value differs from the one shown before the last step

  bool Expandable() const { return V.Reference > 0; }
  // Named children, then (once they have come) as many slots as it has indexed ones.
  std::int64_t Slots() const;
  // The child in the slot, or nullptr when it has not been fetched.
  VarNode* Child(std::int64_t slot) const;
  // Whether its (named) children have come, or failed to.
  bool Fetched() const { return namedDone_; }
  // Rows it takes: itself, and its children's when expanded.
  std::int64_t Rows() const { return rows_; }
  // Expires when the node goes or is replaced, for answers about it that come later.
  std::weak_ptr<char> Life() const { return life_; }

 private:
  friend class VarTree;
  bool paged() const { return V.Indexed > 0; }

  bool namedAsked_ = false, namedDone_ = false;
  std::vector<std::unique_ptr<VarNode>> named_;
  std::map<std::int64_t, std::unique_ptr<VarNode>> indexed_;  // by element index
  std::set<std::int64_t> pages_;                             // asked for
  std::int64_t rows_ = 1;
  std::int64_t extra_ = 0;                // what its children take beyond a row each
  std::map<std::int64_t, VarNode*> tall_;  // children that take more than a row, by slot
  // Answers hold it weakly: an answer for a node that went, or was replaced, is dropped.
  std::shared_ptr<char> life_ = std::make_shared<char>();
};

// One visible row: a node, or a slot whose child is still being fetched.
struct VarRow {
  VarNode* Node = nullptr;
  VarNode* Parent = nullptr;
  std::int64_t Slot = 0;
  int Depth = 0;
};

class VarTree {
 public:
  using Answer = std::function<void(Result<std::vector<Variable>>)>;
  // Asks the adapter for "variables" with these arguments.
  using Fetch = std::function<void(const Json& arguments, Answer answer)>;

  explicit VarTree(Fetch fetch) : fetch_(std::move(fetch)) {}

  // New roots. Roots and their descendants open as they were, a root that was never opened
  // opens unless it is expensive, and values that differ from those shown before are marked.
  void Reset(std::vector<Variable> roots);
  // Replaces what one root or node shows (a watch evaluated, a value set), dropping its children.
  void Replace(VarNode& node, Variable v);
  // No roots, until the next Reset; the values shown so far stay what that Reset compares with.
  void Clear();

  const std::vector<std::unique_ptr<VarNode>>& Roots() const { return roots_; }
  std::int64_t RowCount() const;
  // The row, 0 <= row < RowCount.
  VarRow At(std::int64_t row) const;
  // The row of the node.
  std::int64_t RowOf(const VarNode& node) const;

  void Expand(VarNode& node);
  void Collapse(VarNode& node);
  // Fetches what the rows from first on, count of them, show but have not fetched yet.
  void Need(std::int64_t first, std::int64_t count);

  // Changes with every change of what the rows show.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::unique_ptr<VarNode> make(Variable v, VarNode* parent, std::int64_t slot);
  void fetchNamed(VarNode& node);
  void fetchPage(VarNode& node, std::int64_t page);
  void refresh(VarNode& node);
  VarRow locate(const VarNode& parent, std::int64_t row) const;
  VarRow slotRow(const VarNode& parent, std::int64_t slot) const;
  std::string path(const VarNode& node) const;
  void remember(const VarNode& node);

  Fetch fetch_;
  std::vector<std::unique_ptr<VarNode>> roots_;
  std::map<std::string, bool> open_;             // by path: expanded or not, as the user left it
  std::map<std::string, std::string> shown_;     // by path: the values of this tree's nodes
  std::map<std::string, std::string> previous_;  // the same, before the last Reset
  std::uint64_t revision_ = 0;
};

}  // namespace zg::dap
