#pragma once
// The application's side of the language session: starting it, announcing the open documents
// and their changes, the diagnostic marks, the Problems list, the status report, and the
// commands that ask the server where things are (definitions, references, symbols, hover).
//
// Requests never make the loop wait: each is sent and its answer handled when it comes, if it
// still fits — a newer request of the same kind, or Esc, gives up the older one, and an answer
// about a text that has changed since is dropped. While one waits, the status bar says so.
//
// It follows the workspace's documents: opened, changed, saved, renamed and closed documents
// are told to the server. Changes are kept per document and handed to the session only while
// it is not busy writing, so a large file typed into quickly costs one copy of its text per
// write the server can take, not one per key.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_pane.hpp"
#include "app/host.hpp"
#include "app/language.hpp"
#include "app/post_once.hpp"
#include "platform/timer.hpp"
#include "workspace/workspace_edit.hpp"

namespace zg::app {

// A waiting request is mentioned in the status bar once it has waited this long.
inline constexpr std::chrono::milliseconds pendingNoticeDelay{300};
// Changes go to the server once typing has paused this long (or sooner, before a request or a
// save), so that the server analyses a burst of keys once rather than once a key.
inline constexpr std::chrono::milliseconds changePause{150};

// The document a request was about and its version when it was made: an answer fits the text
// while the document is unchanged.
struct AskedAbout {
  std::weak_ptr<workspace::Document> doc;
  std::uint64_t version = 0;
  bool Unchanged() const {
    auto d = doc.lock();
    return d && d->Version() == version;
  }
};

class LanguageCommands {
 public:
  LanguageCommands(Host& host, const profile::Profile& profile);

  Language& Session() { return *language_; }
  // Starts the session on a background thread and returns at once.
  void Start(const Context& ctx, const std::string& root);
  void Stop(const Context& ctx);

  // Hands the session the changes of every changed document once typing has paused and the
  // session is not busy writing; before a request or a save (force), at once.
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
  // Goes to the location, remembering where the cursor was for Back.
  void JumpTo(const lsp::Location& location);

  // The active window's document when it shows a file and the server offers what offer
  // names, else null: what the menus' enabled conditions ask, from what the session knows.
  std::shared_ptr<workspace::Document> Offering(bool lsp::ServerCapabilities::*offer) const;
  // The active window's document for a command that needs the offer; null after telling the
  // user why not (an untitled text, a server not ready, an offer not made: notOffered).
  std::shared_ptr<workspace::Document> DocumentFor(bool lsp::ServerCapabilities::*offer, const std::string& notOffered);

  // Whether the text the server holds of the file at path is the version it names: fine when
  // the file is not open here (the server read it from disk), else the document's last
  // change must have reached the server and be that version.
  Result<void> CheckVersion(const std::string& path, int version);
  // Applies what the server asks for through the workspace, after checking the versions it
  // names; nothing changes when a check fails.
  Result<workspace::Applied> ApplyServerEdit(const lsp::WorkspaceEdit& edit);

  // The kinds of request; a newer request of a kind gives up the older one. Those the editor
  // makes by itself (signatures while typing, highlights) wait quietly: the status bar does
  // not mention them and Esc leaves them be.
  enum class Ask { Completion, Describe, Locations, Symbols, Rename, Format, FormatOnSave, CodeActions, Command,
                   Signature, Highlights };
  // Sends a request of a kind with send (given the answer to call) and hands use its outcome,
  // on the loop, unless a newer request of the kind or Esc gave it up first.
  template <class T>
  void ask(Ask kind, const std::function<Language::RequestID(Language::Answer<T>)>& send,
           std::function<void(Result<T>)> use);
  // What the status bar says while a request waits (after a short delay), or nothing.
  std::string PendingNotice() const;
  // Gives up every waiting request the user waits for; false when none was waiting.
  bool CancelPending();
  // Gives up the waiting request of a kind, if there is one.
  void Cancel(Ask kind);

 private:
  using LocationRequest = std::function<Language::RequestID(
      Language&, const std::string& path, int line, int col, std::string_view lineText,
      Language::Answer<std::vector<lsp::Location>> answer)>;
  struct waiting {
    Language::RequestID id;
    std::chrono::steady_clock::time_point since;
  };
  static bool quiet(Ask kind) { return kind == Ask::Signature || kind == Ask::Highlights; }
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
  // The edits of each open document since its last change was handed on, as ranges for a
  // server that takes them; complete is false when some edit was not kept (the server did not
  // want ranges then, or the whole text was replaced), and the whole text must go.
  struct edits {
    std::uint64_t listener = 0;
    std::vector<lsp::ContentChange> ranges;
    bool complete = true;
  };
  std::map<std::uint64_t, edits> edits_;  // by document id
  void keepEdit(const workspace::Document& doc, const buffer::Edit& edit);
  std::map<Ask, waiting> waiting_;
  std::chrono::steady_clock::time_point lastChange_{};
  // Brings the loop back to hand on changes once typing has paused.
  std::unique_ptr<Timer> paused_;
  // Wakes the loop when a waiting request is to be mentioned.
  std::unique_ptr<Timer> notice_;
  // Runs the session's start; joined before the session goes.
  std::jthread start_;
};

std::string trimHover(std::string_view text);
// The view's selection, or the whole of the cursor's line, in the server's units.
lsp::Range SelectionOrLine(const editor::View& view);
// One line of the Problems list: "%s  %s:%d  %s".
std::string problemLabel(const FileDiagnostic& d);
std::string outlineLabel(const lsp::Symbol& symbol);
std::string projectLabel(const lsp::Symbol& symbol);

template <class T>
void LanguageCommands::ask(Ask kind, const std::function<Language::RequestID(Language::Answer<T>)>& send,
                           std::function<void(Result<T>)> use) {
  // Without a server there is nothing to wait for: the status says why at once.
  if (!language_->Ready()) {
    if (!quiet(kind)) host_.Message(language_->Status());
    return;
  }
  Cancel(kind);
  auto id = std::make_shared<Language::RequestID>(0);
  *id = send([this, kind, id, use = std::move(use)](Result<T> outcome) {
    auto it = waiting_.find(kind);
    if (it == waiting_.end() || it->second.id != *id) return;
    waiting_.erase(it);
    use(std::move(outcome));
  });
  waiting_[kind] = {*id, std::chrono::steady_clock::now()};
  if (quiet(kind)) return;
  if (!notice_) notice_ = std::make_unique<Timer>([this] { host_.post([] {}); });
  notice_->Reset(pendingNoticeDelay);
}

}  // namespace zg::app
