// The tree's row arithmetic against a plain listing of the same rows, with pages of indexed
// children, expanded nodes among them, and the memory of what was open.
#include "dap/variables.hpp"

#include <deque>

#include <gtest/gtest.h>

namespace zg::dap {
namespace {

// An adapter in memory: reference r has children r*10+i; reference 7 is an array of 1000
// elements, each expandable; answers wait until Answer runs them.
class Fake {
 public:
  VarTree::Fetch fetch() {
    return [this](const Json& args, VarTree::Answer answer) {
      asked.push_back(args);
      queue.push_back([args, answer] { answer(children(args)); });
    };
  }
  void Answer() {
    while (!queue.empty()) {
      auto next = std::move(queue.front());
      queue.pop_front();
      next();
    }
  }
  static std::vector<Variable> children(const Json& args) {
    std::int64_t ref = args["variablesReference"];
    std::vector<Variable> out;
    if (ref == 7) {
      if (args.value("filter", "") == "named") return {{.Name = "len", .Value = "1000"}};
      std::int64_t start = args["start"], count = args["count"];
      for (std::int64_t i = start; i < start + count; ++i) {
        out.push_back({.Name = "[" + std::to_string(i) + "]", .Value = std::to_string(i), .Reference = 1000 + i});
      }
      return out;
    }
    for (int i = 0; i < 3; ++i) {
      out.push_back({.Name = "v" + std::to_string(ref * 10 + i), .Value = std::to_string(ref), .Reference = ref < 100 ? ref * 10 + i : 0});
    }
    return out;
  }
  std::vector<Json> asked;
  std::deque<std::function<void()>> queue;
};

// Every row, by walking the nodes the plain way.
void listRows(const VarNode& node, std::vector<std::string>& out) {
  out.push_back(node.V.Name);
  if (!node.Expanded) return;
  for (std::int64_t s = 0; s < node.Slots(); ++s) {
    VarNode* child = node.Child(s);
    if (child) {
      listRows(*child, out);
    } else {
      out.push_back("?");
    }
  }
}

void expectRowsAgree(const VarTree& tree) {
  std::vector<std::string> want;
  for (const auto& root : tree.Roots()) listRows(*root, want);
  ASSERT_EQ(tree.RowCount(), static_cast<std::int64_t>(want.size()));
  for (std::int64_t r = 0; r < tree.RowCount(); ++r) {
    VarRow row = tree.At(r);
    ASSERT_EQ(row.Node ? row.Node->V.Name : "?", want[static_cast<std::size_t>(r)]) << "row " << r;
    if (row.Node) {
      ASSERT_EQ(tree.RowOf(*row.Node), r) << row.Node->V.Name;
    }
  }
}

TEST(VarTree, RowsAgreeWithAPlainListingAsNodesOpenInsideAPagedArray) {
  Fake fake;
  VarTree tree(fake.fetch());
  tree.Reset({{.Name = "Locals", .Reference = 1}, {.Name = "Arr", .Reference = 7, .Indexed = 1000},
              {.Name = "Globals", .Reference = 2, .Expensive = true}});
  fake.Answer();
  expectRowsAgree(tree);
  EXPECT_EQ(tree.RowCount(), 1 + 3 + 1 + 1 + 1000 + 1);
  // Rows: Locals, its three, Arr, its named child, then element i at row 6 + i.
  tree.Need(6 + 250, 3);
  tree.Need(6 + 999, 1);
  fake.Answer();
  // Open an element, a child of Locals and a child of that.
  tree.Expand(*tree.At(6 + 251).Node);
  tree.Expand(*tree.At(1).Node);
  fake.Answer();
  tree.Expand(*tree.At(2).Node);
  fake.Answer();
  expectRowsAgree(tree);
  EXPECT_EQ(tree.At(6 + 3 + 3 + 251).Node->V.Name, "[251]");
  tree.Collapse(*tree.At(1).Node);
  expectRowsAgree(tree);
  tree.Expand(*tree.At(tree.RowCount() - 1).Node);
  fake.Answer();
  expectRowsAgree(tree);
  // Pages asked for: only those looked at, of PageSize each.
  int pages = 0;
  for (const Json& a : fake.asked) {
    if (a.value("filter", "") == "indexed") {
      ++pages;
      EXPECT_EQ(a["count"], PageSize);
    }
  }
  EXPECT_EQ(pages, 2);
}

TEST(VarTree, ARebuiltTreeOpensAsBeforeMarksChangesAndDropsLateAnswers) {
  Fake fake;
  VarTree tree(fake.fetch());
  tree.Reset({{.Name = "Locals", .Reference = 1}, {.Name = "Globals", .Reference = 2, .Expensive = true}});
  fake.Answer();
  tree.Expand(*tree.At(1).Node);  // v10
  tree.Collapse(*tree.Roots()[0]);
  tree.Expand(*tree.Roots()[0]);
  fake.Answer();
  ASSERT_EQ(tree.RowCount(), 1 + 3 + 3 + 1);

  // After a step: same names, one value changed, and an answer of the old tree still on its way.
  tree.Expand(*tree.Roots()[1]);
  tree.Reset({{.Name = "Locals", .Reference = 1}, {.Name = "Globals", .Value = "new", .Reference = 2, .Expensive = true}});
  fake.Answer();
  EXPECT_TRUE(tree.Roots()[0]->Expanded);
  EXPECT_TRUE(tree.Roots()[1]->Expanded) << "opened by the user, it stays open";
  EXPECT_TRUE(tree.At(1).Node->Expanded);
  EXPECT_TRUE(tree.Roots()[1]->Changed);
  EXPECT_FALSE(tree.Roots()[0]->Changed);
  expectRowsAgree(tree);

  tree.Replace(*tree.Roots()[1], {.Name = "Globals", .Value = "v", .Reference = 3});
  fake.Answer();
  expectRowsAgree(tree);
  EXPECT_EQ(tree.Roots()[1]->Child(0)->V.Name, "v30");
}

TEST(VarTree, AFailedFetchSaysWhyOnTheNode) {
  VarTree tree([](const Json&, VarTree::Answer answer) { answer(Fail(Error("not now"))); });
  tree.Reset({{.Name = "Locals", .Reference = 1}});
  EXPECT_EQ(tree.Roots()[0]->Failure, "not now");
  EXPECT_EQ(tree.RowCount(), 1);
}

}  // namespace
}  // namespace zg::dap
