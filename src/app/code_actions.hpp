#pragma once
// Quick fixes: the actions the server offers for the cursor's line or the selection, with the
// diagnostics there, listed preferred first; choosing one applies its edit and then runs its
// command at the server. The edits the server asks for of itself ("workspace/applyEdit", often
// while such a command runs) are applied the same way, and the server hears whether they were.
//
// The server is asked only on request: nothing in the protocol says cheaply which lines have
// a fix, so the gutter shows the diagnostics alone.

#include <vector>

#include "app/host.hpp"
#include "app/language_commands.hpp"

namespace zg::app {

class CodeActions {
 public:
  CodeActions(Host& host, LanguageCommands& language);

  // Code ▸ Quick fix…
  void QuickFix();
  bool Offered() const;

 private:
  void choose(const AskedAbout& about, std::vector<lsp::CodeAction> actions);
  void run(const lsp::CodeAction& action);
  void applyForServer(const std::string& label, const lsp::WorkspaceEdit& edit, const lsp::ApplyEditAnswer& answer);

  Host& host_;
  LanguageCommands& language_;
  bool refused_ = false;  // an edit the server asked for was refused since the last command
};

// The actions in the order the list shows them: preferred first, otherwise as the server gave
// them; and the label of each ("title", with why it cannot be applied now when it cannot).
std::vector<lsp::CodeAction> PreferredFirst(std::vector<lsp::CodeAction> actions);
std::string ActionLabel(const lsp::CodeAction& action);

}  // namespace zg::app
