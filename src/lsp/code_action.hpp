#pragma once
// What a server offers to do about a range of a document: code actions, each with an edit, a
// command to run, or both, and the commands themselves.

#include <optional>
#include <string>
#include <vector>

#include "lsp/workspace_edit.hpp"

namespace zg::lsp {

// A command the server runs when asked ("workspace/executeCommand").
struct Command {
  std::string Title, Name;  // "title" and "command"
  Json Arguments;           // as the server gave them; null when none
  bool operator==(const Command&) const = default;
};

struct CodeAction {
  std::string Title;
  std::string Kind;  // "quickfix", "refactor.extract", …; empty when not given
  bool IsPreferred = false;
  std::string Disabled;  // why it cannot be applied now; empty when it can
  std::vector<Diagnostic> Diagnostics;  // the diagnostics it resolves
  std::optional<WorkspaceEdit> Edit;    // applied first
  std::optional<lsp::Command> Command;  // then run
  bool operator==(const CodeAction&) const = default;
};

void from_json(const Json& j, Command& out);
// A code action, or a bare command, which becomes an action of that title running it.
void from_json(const Json& j, CodeAction& out);
Json ToJson(const Command& c);

}  // namespace zg::lsp
