#pragma once
// Rename symbol: the server says whether the symbol at the cursor can be renamed and what it is
// called (where it offers to), the user gives the new name, the server's edit is shown as a
// list of the lines it changes, and OK applies it through the workspace — open documents as one
// undo step each, other files written in place. An edit made for a version of a document that
// is no longer the editor's is refused whole.

#include <string>

#include "app/host.hpp"
#include "app/language_commands.hpp"

namespace zg::app {

class Rename {
 public:
  Rename(Host& host, LanguageCommands& language);

  // Code ▸ Rename symbol…: the question, the preview and the edit, each when its answer comes.
  void Start();
  // The active window shows a file and the server renames.
  bool Offered() const;

 private:
  void prompt(const AskedAbout& about, buffer::Position at, const std::string& name);
  void ask(const AskedAbout& about, buffer::Position at, const std::string& oldName, const std::string& newName);
  void preview(const std::string& newName, const lsp::WorkspaceEdit& edit);
  void apply(const std::string& newName, const lsp::WorkspaceEdit& edit);

  Host& host_;
  LanguageCommands& language_;
};

// The word around the position: the run of word runes it touches, or empty.
std::string WordAt(const buffer::Buffer& buf, buffer::Position at);
// The server's own words when it refused (the message of its error), else the error's text.
std::string ServerMessage(const Error& err);

}  // namespace zg::app
