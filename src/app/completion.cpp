// The completion command: asking the server, narrowing while typing, and accepting.

#include "app/app.hpp"
#include "lsp/snippet.hpp"

namespace zg::app {

void App::RequestCompletion() {
  auto* v = activeView();
  if (!v) return;
  if (!language_->Ready()) {
    Message(language_->Status());
    return;
  }
  sendDocumentChanges();
  buffer::Buffer& buf = v->Buffer();
  buffer::Position cursor = buf.Cursor();
  auto items = language_->Complete(buf.Path(), cursor.Line, cursor.Col, buf.Line(cursor.Line));
  if (!items) {
    Message("Completion: " + items.error().Message());
    return;
  }
  if (items->empty()) {
    if (auto err = language_->FirstError(buf.Path())) {
      Message("No completions — this file does not compile: " + err->Message);
    } else {
      Message("No completions here");
    }
    return;
  }
  auto [x, y] = v->CursorScreenPosition();
  completion_->Show(std::move(*items), v->WordBeforeCursor(), x, y, screenRect());
}

void App::refreshCompletionPrefix() {
  if (auto* v = activeView(); v && completion_->Visible()) completion_->SetPrefix(v->WordBeforeCursor());
}

void App::acceptCompletion(const lsp::CompletionItem& item) {
  withView([&](editor::View& v) { v.ReplaceWordBeforeCursor(lsp::stripSnippetPlaceholders(item.Insertion())); });
}

}  // namespace zg::app
