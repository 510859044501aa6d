#pragma once
// The application's side of the language session: starting it, announcing the open documents
// and their changes, the diagnostic marks, the Problems list, the status report, and the
// commands that ask the server where things are (definitions, references, symbols, hover).
//
// It follows the workspace's documents: opened, changed, saved, renamed and closed documents
// are told to the server. Changes are kept per document and handed to the session only while
// it is not busy writing, so a large file typed into quickly costs one copy of its text per
// write the server can take, not one per key.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_pane.hpp"
#include "app/host.hpp"
#include "app/language.hpp"
#include "app/post_once.hpp"

namespace zg::app {

class LanguageCommands {
 public:
  LanguageCommands(Host& host, const profile::Profile& profile);

  Language& Session() { return *language_; }
  // Starts the session on a background thread and returns at once.
  void Start(const Context& ctx, const std::string& root);
  void Stop(const Context& ctx);

  // Hands the session the newest text of every changed document; before a request, also
  // while it is busy.
  void SendChanges(bool force = false);
  // Announces the open documents once the server is ready, and brings the marks up to date.
  void Refresh();
  // The marks and first error of one window, from what the server said of its document.
  void RefreshMarks(EditorPane& pane);

  void ShowProblems();
  void ShowStatus();
  std::vector<std::string> Report();

  void GoToDefinition();
  void GoToTypeDefinition();
  void FindImplementations();
  void FindReferences();
  void SymbolInFile();
  void SymbolInProject();
  // The hover text of the symbol at the cursor of the active view, in a message box.
  void DescribeSymbol();
  void JumpTo(const lsp::Location& location);

 private:
  using LocationRequest = std::function<Result<std::vector<lsp::Location>>(
      Language&, const std::string& path, int line, int col, std::string_view lineText)>;
  void askForLocations(const std::string& title, const LocationRequest& ask);
  void showLocations(const std::string& title, const Result<std::vector<lsp::Location>>& answer);
  void chooseLocation(const std::string& title, const std::vector<lsp::Location>& locations);
  std::vector<std::string> locationLabels(const std::vector<lsp::Location>& locations);
  std::vector<std::string> linesOf(const std::string& path);
  void showSymbols(const std::string& title, const Result<std::vector<lsp::Symbol>>& answer,
                   const std::function<std::string(const lsp::Symbol&)>& label);
  std::vector<std::string> currentFileReport();
  void announce();
  void follow(const workspace::Event& event);
  // Gives every document what the server last said of it, and the windows their marks.
  void refreshDiagnostics();

  Host& host_;
  std::unique_ptr<Language> language_;
  bool announced_ = false;
  std::vector<std::weak_ptr<workspace::Document>> changed_;
  // Runs the session's start; joined before the session goes.
  std::jthread start_;
};

std::string trimHover(std::string_view text);
// One line of the Problems list: "%s  %s:%d  %s".
std::string problemLabel(const FileDiagnostic& d);
std::string outlineLabel(const lsp::Symbol& symbol);
std::string projectLabel(const lsp::Symbol& symbol);

}  // namespace zg::app
