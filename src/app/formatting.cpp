/*
 * Asks the language server for formatting edits and applies them to a document, on command or
 * ahead of a save. Each request notes the document's version, and edits are applied only if the
 * text is still unchanged. Saves wait in saving_ under the document's id until the answer or a
 * time limit arrives; whichever comes first takes the entry out and runs them, formatted or not.
 */
#include "app/formatting.hpp"

#include <fmt/format.h>

#include "app/rename.hpp"
#include "app/server_edits.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"
#include "workspace/workspace_edit.hpp"

namespace zg::app {

Formatting::Formatting(Host& host, LanguageCommands& language) : host_(host), language_(language) {}

bool Formatting::Offered() const { return language_.Offering(&lsp::ServerCapabilities::Formatting) != nullptr; }

bool Formatting::RangeOffered() const {
  return language_.Offering(&lsp::ServerCapabilities::RangeFormatting) != nullptr;
}

lsp::FormattingOptions Formatting::options(const workspace::Document& doc) const {
  // The editor indents with tabs, as wide as the buffer's tab width.
  return {doc.Buffer().TabWidth(), false};
}

void Formatting::Document() { format(std::nullopt); }

void Formatting::Selection() {
  if (auto* v = host_.activeView()) format(SelectionOrLine(*v));
}

void Formatting::format(std::optional<lsp::Range> range) {
  auto doc = range ? language_.DocumentFor(&lsp::ServerCapabilities::RangeFormatting,
                                           "The language server does not format selections")
                   : language_.DocumentFor(&lsp::ServerCapabilities::Formatting,
                                           "The language server does not format documents");
  if (!doc) return;
  Language& session = language_.Session();
  // The server's edits are positions in the text it knows, so pending changes go out before the
  // version is noted and the question asked.
  language_.SendChanges(true);
  AskedAbout about{doc, doc->Version()};
  std::string path = doc->Buffer().Path();
  language_.ask<Edits>(
      LanguageCommands::Ask::Format,
      [&](Language::Answer<Edits> answer) {
        return range ? session.FormatRange(path, *range, options(*doc), std::move(answer))
                     : session.Format(path, options(*doc), std::move(answer));
      },
      [this, about, name = BaseName(path)](Result<Edits> edits) {
        // A late answer is dropped without a message, even when it is an error.
        if (!about.Unchanged()) return;
        if (!edits) {
          host_.Message("Cannot format " + name + ": " + ServerMessage(edits.error()));
        } else if (edits->empty()) {
          host_.Message(name + " is formatted already");
        } else if (auto applied = apply(about, *edits); !applied) {
          host_.Message("Cannot format " + name + ": " + applied.error().Message());
        } else {
          host_.Message("Formatted " + name);
        }
      });
}

// No edits counts as success, so a save of already formatted text gives no warning.
Result<void> Formatting::apply(const AskedAbout& about, const Edits& edits) {
  auto doc = about.doc.lock();
  if (!doc || !about.Unchanged()) return Fail(Error("the text changed while the server formatted it"));
  if (edits.empty()) return {};
  auto applied = workspace::Apply(host_.documents(), FromServer(doc->Path(), edits));
  if (!applied) return Fail(applied.error());
  return {};
}

void Formatting::BeforeSave(const std::shared_ptr<workspace::Document>& doc, std::function<void()> save) {
  Language& session = language_.Session();
  // Where formatting cannot or should not happen, the save runs before this call returns.
  if (!host_.project().Settings().FormatOnSave || doc->Untitled() || !session.Ready() ||
      !session.Capabilities().Formatting) {
    save();
    return;
  }
  std::uint64_t id = doc->Id();
  auto& waiting = saving_[id];
  waiting.saves.push_back(std::move(save));
  // A second save during the wait joins the first request. If typing moved the text from version 5
  // to 6 in between, the edits for 5 are refused and both saves write 6 unformatted.
  if (waiting.saves.size() > 1) return;
  language_.SendChanges(true);
  waiting.about = {doc, doc->Version()};
  // Tells this wait from a later one on the same document: a time limit posted for serial 1 but
  // run after serial 2 began finds the mismatch and leaves the new wait alone.
  waiting.serial = ++serial_;
  waiting.bound = std::make_unique<Timer>([this, id, serial = waiting.serial] {
    host_.post([this, id, serial] {
      auto it = saving_.find(id);
      if (it == saving_.end() || it->second.serial != serial) return;  // a later save's, by now
      language_.Cancel(LanguageCommands::Ask::FormatOnSave);
      finishSave(id, Fail(Error(fmt::format("the language server did not answer within {} ms", formatOnSaveBound.count()))));
    });
  });
  waiting.bound->Reset(formatOnSaveBound);
  std::string path = doc->Buffer().Path();
  language_.ask<Edits>(
      LanguageCommands::Ask::FormatOnSave,
      [&](Language::Answer<Edits> answer) { return session.Format(path, options(*doc), std::move(answer)); },
      [this, id](Result<Edits> edits) { finishSave(id, edits); });
}

void Formatting::finishSave(std::uint64_t id, const Result<Edits>& answer) {
  auto it = saving_.find(id);
  if (it == saving_.end()) return;  // the other of the answer and the bound came first
  saving waiting = std::move(it->second);
  // Taken out before the saves run, since a save may start a new wait under the same id.
  saving_.erase(it);
  auto doc = waiting.about.doc.lock();
  // With the document gone, its waiting saves are dropped unrun.
  if (!doc) return;
  std::string why;
  if (!answer) {
    why = ServerMessage(answer.error());
  } else if (auto applied = apply(waiting.about, *answer); !applied) {
    why = applied.error().Message();
  }
  for (auto& save : waiting.saves) save();
  // Comes after the saves, whose own "Saved" message would otherwise replace it.
  if (!why.empty()) host_.Message("Saved " + BaseName(doc->Buffer().Path()) + " unformatted: " + why);
}

}  // namespace zg::app
