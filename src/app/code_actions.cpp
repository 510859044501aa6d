/*
 * Asks the language server for the fixes of a range, offers them in a modal list and carries out
 * the one picked. Control passes from QuickFix through choose to run by way of callbacks, and
 * AskedAbout travels along so that an answer about a text edited since is not used. The
 * constructor registers applyForServer with the session, and refused_ links it to run: it tells
 * the end of a command whether an edit was turned down meanwhile.
 */
#include "app/code_actions.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/rename.hpp"
#include "editor/view.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

std::vector<lsp::CodeAction> PreferredFirst(std::vector<lsp::CodeAction> actions) {
  // The partition has to be stable to keep the server's order within both groups: A, B preferred,
  // C, D preferred becomes B, D, A, C.
  std::stable_partition(actions.begin(), actions.end(), [](const lsp::CodeAction& a) { return a.IsPreferred; });
  return actions;
}

std::string ActionLabel(const lsp::CodeAction& action) {
  return action.Disabled.empty() ? action.Title : action.Title + "  (" + action.Disabled + ")";
}

CodeActions::CodeActions(Host& host, LanguageCommands& language) : host_(host), language_(language) {
  language_.Session().SetOnApplyEdit(
      [this](const std::string& label, lsp::WorkspaceEdit edit, lsp::ApplyEditAnswer answer) {
        applyForServer(label, edit, answer);
      });
}

bool CodeActions::Offered() const { return language_.Offering(&lsp::ServerCapabilities::CodeActions) != nullptr; }

void CodeActions::QuickFix() {
  auto doc = language_.DocumentFor(&lsp::ServerCapabilities::CodeActions, "The language server offers no quick fixes");
  if (!doc) return;
  auto* v = host_.activeView();
  Language& session = language_.Session();
  language_.SendChanges(true);
  lsp::Range range = SelectionOrLine(*v);
  // The diagnostics on the lines in question are what the fixes are for.
  std::vector<lsp::Diagnostic> here;
  for (const auto& d : doc->Diagnostics()) {
    if (d.Range.Start.Line <= range.End.Line && d.Range.End.Line >= range.Start.Line) here.push_back(d);
  }
  AskedAbout about{doc, doc->Version()};
  std::string path = doc->Buffer().Path();
  using Actions = std::vector<lsp::CodeAction>;
  language_.ask<Actions>(
      LanguageCommands::Ask::CodeActions,
      [&](Language::Answer<Actions> answer) { return session.CodeActions(path, range, here, std::move(answer)); },
      [this, about](Result<Actions> actions) {
        // The user has typed on since asking, so the answer is dropped without a message.
        if (!about.Unchanged()) return;
        if (!actions) {
          host_.Message("Quick fix: " + ServerMessage(actions.error()));
        } else if (actions->empty()) {
          host_.Message("No quick fixes here");
        } else {
          choose(about, PreferredFirst(std::move(*actions)));
        }
      });
}

void CodeActions::choose(const AskedAbout& about, std::vector<lsp::CodeAction> actions) {
  std::vector<std::string> labels;
  for (const auto& a : actions) labels.push_back(ActionLabel(a));
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("Quick fix ({})", actions.size()), std::move(labels), 0,
                                            host_.screenRect());
  host_.pushModal(dialog, [this, about, actions = std::move(actions), list = list](ui::Result r) {
    int i = list->Selected();
    if (r != ui::ResultOK || i < 0 || i >= static_cast<int>(actions.size())) return;
    // Checked a second time because the text can change while the list is open, and the edits'
    // positions belong to the version asked about.
    if (!about.Unchanged()) {
      host_.Message("The text changed meanwhile: ask again for quick fixes");
      return;
    }
    run(actions[static_cast<std::size_t>(i)]);
  });
}

void CodeActions::run(const lsp::CodeAction& action) {
  if (!action.Disabled.empty()) {
    host_.Message(action.Title + ": " + action.Disabled);
    return;
  }
  if (action.Edit) {
    // A failed edit ends the action here, so its command is not sent for a change that never
    // happened.
    if (auto applied = language_.ApplyServerEdit(*action.Edit); !applied) {
      host_.ShowMessage("Quick fix", action.Title + " was not applied: " + applied.error().Message() + ".");
      return;
    }
  }
  if (!action.Command) {
    host_.Message("Applied: " + action.Title);
    return;
  }
  // The command's own edits come back as the server's requests, applied as they come; one
  // that could not be is what the user hears of, not the command's end.
  refused_ = false;
  language_.ask<Json>(
      LanguageCommands::Ask::Command,
      [&](Language::Answer<Json> answer) { return language_.Session().ExecuteCommand(*action.Command, std::move(answer)); },
      [this, title = action.Title](Result<Json> done) {
        if (!done) {
          host_.Message(title + ": " + ServerMessage(done.error()));
        } else if (!refused_) {
          host_.Message("Applied: " + title);
        }
      });
}

void CodeActions::applyForServer(const std::string& label, const lsp::WorkspaceEdit& edit,
                                 const lsp::ApplyEditAnswer& answer) {
  auto applied = language_.ApplyServerEdit(edit);
  if (!applied) {
    // Set before the command's answer arrives, this keeps run from reporting "Applied" over the
    // refusal shown below.
    refused_ = true;
    answer(false, applied.error().Message());
    host_.Message("The language server's edit was not applied: " + applied.error().Message());
    return;
  }
  answer(true, "");
  if (!label.empty()) host_.Message("Applied: " + label);
}

}  // namespace zg::app
