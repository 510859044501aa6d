#include "app/completion.hpp"

#include "editor/view.hpp"
#include "lsp/snippet.hpp"

namespace zg::app {

Completion::Completion(Host& host, LanguageCommands& language) : host_(host), language_(language) {
  box_->OnAccept = [this](const lsp::CompletionItem& item) { accept(item); };
  // The box narrows as the word before the cursor changes.
  host_.documents().Subscribe([this](const workspace::Event& e) {
    if (e.Kind == workspace::EventKind::Changed) RefreshPrefix();
  });
}

void Completion::Request() {
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc) return;
  Language& session = language_.Session();
  language_.SendChanges(true);
  buffer::Buffer& buf = v->Buffer();
  buffer::Position at = buf.Cursor();
  using Items = std::vector<lsp::CompletionItem>;
  language_.ask<Items>(
      LanguageCommands::Ask::Completion,
      [&](Language::Answer<Items> answer) {
        return session.Complete(buf.Path(), at.Line, at.Col, buf.Line(at.Line), std::move(answer));
      },
      [this, doc = std::weak_ptr(doc), at](Result<Items> items) { show(doc, at, std::move(items)); });
}

void Completion::show(const std::weak_ptr<workspace::Document>& asked, buffer::Position at,
                      Result<std::vector<lsp::CompletionItem>> items) {
  // The answer still fits while the cursor stands in the same document, on the line it was
  // asked about, and what was typed since is the start of a word the box can narrow to.
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc || doc != asked.lock()) return;
  buffer::Position now = v->Cursor();
  if (now.Line != at.Line || now.Col < at.Col) return;
  for (int col = at.Col; col < now.Col; ++col) {
    if (!buffer::IsWordRune(v->Buffer().RuneAt(now.Line, col))) return;
  }
  if (!items) {
    host_.Message("Completion: " + items.error().Message());
    return;
  }
  if (items->empty()) {
    if (auto err = language_.Session().FirstError(doc->Buffer().Path())) {
      host_.Message("No completions — this file does not compile: " + err->Message);
    } else {
      host_.Message("No completions here");
    }
    return;
  }
  auto [x, y] = v->CursorScreenPosition();
  box_->Show(std::move(*items), v->WordBeforeCursor(), x, y, host_.screenRect());
}

void Completion::RefreshPrefix() {
  if (auto* v = host_.activeView(); v && box_->Visible()) box_->SetPrefix(v->WordBeforeCursor());
}

void Completion::accept(const lsp::CompletionItem& item) {
  // Looks the view up again, since none may be active by now.
  if (auto* v = host_.activeView()) v->ReplaceWordBeforeCursor(lsp::stripSnippetPlaceholders(item.Insertion()));
}

}  // namespace zg::app
