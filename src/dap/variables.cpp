/*
 * Decodes an adapter's JSON into variables and does the tree's row arithmetic, so that a row is
 * found without listing the rows above it. Children come through callbacks: expanding a node asks
 * for its named ones, Need asks for pages of elements, and changed row counts travel up to the
 * root through refresh. A path of names ties one tree to the next, for what was open and for the
 * values to compare with. Nodes are owned by their parents, and an answer first checks that its
 * node still lives.
 */
#include "dap/variables.hpp"

#include <algorithm>

namespace zg::dap {

namespace {

// A missing or null key gives an empty string; a value that is not a string is kept as its JSON
// text, so the number 5 becomes "5".
std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// Anything but an integer counts as 0, a negative one is raised to 0, and an unsigned one is
// capped at INT64_MAX before the cast, which could otherwise turn it negative.
std::int64_t count(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_integer()) return 0;
  return std::max<std::int64_t>(0, it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX)) : it->get<std::int64_t>());
}

}  // namespace

Variable DecodeVariable(const Json& j) {
  Variable v;
  if (!j.is_object()) return v;
  v.Name = text(j, "name");
  // A variable has a value, an evaluation a result.
  v.Value = j.contains("value") ? text(j, "value") : text(j, "result");
  v.Type = text(j, "type");
  v.EvaluateName = text(j, "evaluateName");
  v.Reference = count(j, "variablesReference");
  v.Named = count(j, "namedVariables");
  v.Indexed = count(j, "indexedVariables");
  v.Expensive = j.value("expensive", false) == true;
  return v;
}

// Element slots start after the named children, so a paged node has no slots until the named
// answer is in: with 1 named and 1000 indexed it goes from 0 to 1001 at once, and no slot changes
// its meaning later.
std::int64_t VarNode::Slots() const {
  auto named = static_cast<std::int64_t>(named_.size());
  return paged() ? (namedDone_ ? named + V.Indexed : 0) : named;
}

VarNode* VarNode::Child(std::int64_t slot) const {
  auto named = static_cast<std::int64_t>(named_.size());
  if (slot < named) return named_[static_cast<std::size_t>(slot)].get();
  auto it = indexed_.find(slot - named);
  return it == indexed_.end() ? nullptr : it->second.get();
}

std::string VarTree::path(const VarNode& node) const {
  std::string out = node.V.Name;
  for (const VarNode* p = node.Parent; p; p = p->Parent) out = p->V.Name + '\x1f' + out;
  return out;
}

std::unique_ptr<VarNode> VarTree::make(Variable v, VarNode* parent, std::int64_t slot) {
  auto node = std::make_unique<VarNode>();
  node->V = std::move(v);
  node->Parent = parent;
  node->Depth = parent ? parent->Depth + 1 : 0;
  node->Slot = slot;
  // The path needs Parent, so this comes after the links are set. The value recorded under it in
  // shown_ is what the next Reset compares with.
  std::string key = path(*node);
  if (auto was = previous_.find(key); was != previous_.end()) node->Changed = was->second != node->V.Value;
  shown_[key] = node->V.Value;
  auto open = open_.find(key);
  bool expand = open != open_.end() ? open->second : (!parent && !node->V.Expensive);
  if (expand && node->Expandable()) {
    node->Expanded = true;
    fetchNamed(*node);
  }
  return node;
}

void VarTree::Reset(std::vector<Variable> roots) {
  ++revision_;
  roots_.clear();
  // The values must move before the first make call, which reads previous_ and writes shown_.
  // Clearing the roots above has already expired the lives of the old nodes.
  previous_ = std::move(shown_);
  shown_.clear();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    roots_.push_back(make(std::move(roots[i]), nullptr, static_cast<std::int64_t>(i)));
  }
}

void VarTree::Clear() {
  ++revision_;
  roots_.clear();
}

void VarTree::Replace(VarNode& node, Variable v) {
  ++revision_;
  node.named_.clear();
  node.indexed_.clear();
  node.pages_.clear();
  node.tall_.clear();
  // rows_ is left alone on purpose: refresh at the end needs the old count. A node that took 5
  // rows and now takes 1 gives a delta of -4, which its parent subtracts.
  node.extra_ = 0;
  node.namedAsked_ = node.namedDone_ = false;
  node.Failure.clear();
  // A new life expires the weak pointers held by requests already sent; without it an old answer
  // would add its children to the emptied lists.
  node.life_ = std::make_shared<char>();
  std::string key = path(node);
  node.V = std::move(v);
  if (auto was = previous_.find(key); was != previous_.end()) node.Changed = was->second != node.V.Value;
  shown_[key] = node.V.Value;
  auto open = open_.find(key);
  node.Expanded = node.Expandable() && (open != open_.end() ? open->second : (!node.Parent && !node.V.Expensive));
  if (node.Expanded) fetchNamed(node);
  refresh(node);
}

void VarTree::fetchNamed(VarNode& node) {
  if (node.namedAsked_ || !fetch_) return;
  node.namedAsked_ = true;
  Json args = {{"variablesReference", node.V.Reference}};
  // Only a paged node filters; for the others this one request brings all children.
  if (node.paged()) args["filter"] = "named";
  fetch_(args, [this, n = &node, life = std::weak_ptr(node.life_)](Result<std::vector<Variable>> answer) {
    // This must come before any use of n or this: the tree owns its nodes, so both may be gone.
    if (life.expired()) return;
    ++revision_;
    // Set on failure too, and namedAsked_ stays set, so a failed node is not asked again until
    // Replace resets it.
    n->namedDone_ = true;
    if (!answer) {
      n->Failure = answer.error().Message();
    } else {
      for (Variable& v : *answer) {
        auto slot = static_cast<std::int64_t>(n->named_.size());
        n->named_.push_back(make(std::move(v), n, slot));
      }
      for (auto& child : n->named_) refresh(*child);
    }
    refresh(*n);
  });
}

void VarTree::fetchPage(VarNode& node, std::int64_t page) {
  // The insert is also the test for a page already asked for, so many missing rows of one page
  // make one request.
  if (!fetch_ || !node.pages_.insert(page).second) return;
  // The last page may be short: of 1050 elements, page 10 starts at 1000 and wants 50.
  std::int64_t start = page * PageSize, want = std::min(PageSize, node.V.Indexed - start);
  Json args = {{"variablesReference", node.V.Reference}, {"filter", "indexed"}, {"start", start}, {"count", want}};
  fetch_(args, [this, n = &node, start, want, life = std::weak_ptr(node.life_)](Result<std::vector<Variable>> answer) {
    if (life.expired()) return;
    ++revision_;
    if (!answer) {
      n->Failure = answer.error().Message();
      return;
    }
    // An adapter that pages nothing answers everything, from the first element on.
    std::int64_t from = static_cast<std::int64_t>(answer->size()) > want ? 0 : start;
    auto named = static_cast<std::int64_t>(n->named_.size());
    for (std::size_t i = 0; i < answer->size(); ++i) {
      std::int64_t index = from + static_cast<std::int64_t>(i);
      if (index >= n->V.Indexed || n->indexed_.contains(index)) continue;
      auto child = make(std::move((*answer)[i]), n, named + index);
      VarNode* c = child.get();
      n->indexed_.emplace(index, std::move(child));
      refresh(*c);
    }
    // Everything came at once, so all pages are marked as asked for; with 250 elements those are
    // pages 0 to 2.
    if (from == 0 && start != 0) {
      for (std::int64_t p = 0; p * PageSize < n->V.Indexed; ++p) n->pages_.insert(p);
    }
  });
}

// Recounts the node's rows after its children or its state changed, and tells its parents.
void VarTree::refresh(VarNode& node) {
  // With three children, one of which takes 4 rows, extra_ is 3 and the node takes 1 + 3 + 3 = 7.
  // Collapsed it takes 1, but extra_ is kept for when it opens again.
  std::int64_t rows = 1 + (node.Expanded ? node.Slots() + node.extra_ : 0);
  if (rows == node.rows_) return;
  std::int64_t delta = rows - node.rows_;
  node.rows_ = rows;
  VarNode* parent = node.Parent;
  if (!parent) return;
  parent->extra_ += delta;
  if (rows > 1) {
    parent->tall_[node.Slot] = &node;
  } else {
    parent->tall_.erase(node.Slot);
  }
  refresh(*parent);
}

std::int64_t VarTree::RowCount() const {
  std::int64_t rows = 0;
  for (const auto& root : roots_) rows += root->Rows();
  return rows;
}

VarRow VarTree::slotRow(const VarNode& parent, std::int64_t slot) const {
  return {parent.Child(slot), const_cast<VarNode*>(&parent), slot, parent.Depth + 1};
}

// The row-th row below parent (its children and theirs).
VarRow VarTree::locate(const VarNode& parent, std::int64_t row) const {
  // Only tall children are visited; the stretches between them are skipped by subtraction. If slot
  // 2 takes 4 rows, row 6 loses 2 for slots 0 and 1, then 4 for the tall child, and lands on slot
  // 3 with 0 left.
  std::int64_t slot = 0;
  for (const auto& [s, child] : parent.tall_) {
    std::int64_t before = s - slot;  // children of one row each, before this one
    if (row < before) return slotRow(parent, slot + row);
    row -= before;
    if (row == 0) return {child, const_cast<VarNode*>(&parent), s, child->Depth};
    if (row < child->Rows()) return locate(*child, row - 1);
    row -= child->Rows();
    slot = s + 1;
  }
  return slotRow(parent, slot + row);
}

VarRow VarTree::At(std::int64_t row) const {
  for (const auto& root : roots_) {
    if (row == 0) return {root.get(), nullptr, root->Slot, 0};
    if (row < root->Rows()) return locate(*root, row - 1);
    row -= root->Rows();
  }
  return {};
}

std::int64_t VarTree::RowOf(const VarNode& node) const {
  std::int64_t row = 0;
  const VarNode* n = &node;
  for (const VarNode* p = node.Parent; p; n = p, p = p->Parent) {
    // Each child above this one takes a row, the tall ones more.
    row += 1 + n->Slot;
    for (const auto& [s, child] : p->tall_) {
      if (s >= n->Slot) break;
      row += child->Rows() - 1;
    }
  }
  for (const auto& root : roots_) {
    if (root.get() == n) break;
    row += root->Rows();
  }
  return row;
}

void VarTree::remember(const VarNode& node) { open_[path(node)] = node.Expanded; }

void VarTree::Expand(VarNode& node) {
  if (!node.Expandable() || node.Expanded) return;
  node.Expanded = true;
  ++revision_;
  remember(node);
  // Does nothing when the children were asked for before; Collapse keeps them, so they show again
  // at once.
  fetchNamed(node);
  refresh(node);
}

void VarTree::Collapse(VarNode& node) {
  if (!node.Expanded) return;
  node.Expanded = false;
  ++revision_;
  remember(node);
  refresh(node);
}

void VarTree::Need(std::int64_t first, std::int64_t count) {
  std::int64_t total = RowCount();
  for (std::int64_t r = std::max<std::int64_t>(first, 0); r < std::min(first + count, total); ++r) {
    VarRow row = At(r);
    // A row with a parent but no node is an element not fetched yet. Element 250 belongs to page
    // 2.
    if (row.Node || !row.Parent) continue;
    std::int64_t index = row.Slot - static_cast<std::int64_t>(row.Parent->named_.size());
    fetchPage(*row.Parent, index / PageSize);
  }
}

}  // namespace zg::dap
