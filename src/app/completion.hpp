#pragma once
// Completion: asking the server for candidates at the cursor, the pop-up that shows them,
// narrowing it while the user types, and accepting one. The question never holds up typing:
// the box opens when the answer comes, if the user is still typing the word it was asked for.

#include <memory>

#include "app/completion_box.hpp"
#include "app/host.hpp"
#include "app/language_commands.hpp"

namespace zg::app {

class Completion {
 public:
  Completion(Host& host, LanguageCommands& language);

  // Ctrl-Space, or a typed ".": asks the server and shows the box under the cursor.
  void Request();
  // The word before the cursor changed: the box narrows to it.
  void RefreshPrefix();
  CompletionBox& Box() { return *box_; }

 private:
  void accept(const lsp::CompletionItem& item);
  void show(const std::weak_ptr<workspace::Document>& asked, buffer::Position at,
            Result<std::vector<lsp::CompletionItem>> items);

  Host& host_;
  LanguageCommands& language_;
  std::shared_ptr<CompletionBox> box_ = std::make_shared<CompletionBox>();
};

}  // namespace zg::app
