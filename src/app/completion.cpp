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
  if (!v) return;
  Language& session = language_.Session();
  if (!session.Ready()) {
    host_.Message(session.Status());
    return;
  }
  language_.SendChanges(true);
  buffer::Buffer& buf = v->Buffer();
  buffer::Position cursor = buf.Cursor();
  auto items = session.Complete(buf.Path(), cursor.Line, cursor.Col, buf.Line(cursor.Line));
  if (!items) {
    host_.Message("Completion: " + items.error().Message());
    return;
  }
  if (items->empty()) {
    if (auto err = session.FirstError(buf.Path())) {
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
  if (auto* v = host_.activeView()) v->ReplaceWordBeforeCursor(lsp::stripSnippetPlaceholders(item.Insertion()));
}

}  // namespace zg::app
