#pragma once
// Host: what the application offers the features it hosts (agent and terminal windows, tool
// runs, the project tree, autosave, file watching, the language commands, completion, the
// debugger). A
// feature keeps its own state and reaches the rest of the program only through this: the
// windows and dialogs here, documents and the project through the workspace.
//
// Everything here runs on the loop thread, but post, which any thread may call.

#include <functional>
#include <memory>
#include <string>

#include "editor/clipboard.hpp"
#include "projectfile/projectfile.hpp"
#include "ui/desktop.hpp"
#include "ui/dialog.hpp"
#include "workspace/documents.hpp"
#include "workspace/project.hpp"

namespace zg::editor {
class View;
}

namespace zg::app {

class Pane;
class JumpHistory;

class Host {
 public:
  virtual ~Host() = default;

  // Runs fn on the loop thread at the loop's next turn, after what was posted before it. The
  // loop is woken once however many are posted. Safe from any thread.
  virtual void post(std::function<void()> fn) = 0;

  virtual void pushModal(std::shared_ptr<ui::Dialog> dialog, std::function<void(ui::Result)> onClose = {}) = 0;
  virtual void ShowMessage(const std::string& title, const std::string& message) = 0;
  // The status bar's message until the next key.
  virtual void Message(const std::string& text) = 0;

  // A new window showing the pane, placed where new windows go; it becomes the active
  // window when focus is set, else it opens behind the active one.
  virtual std::shared_ptr<ui::Window> addWindow(std::shared_ptr<Pane> pane, bool focus = true) = 0;
  // The window goes (its pane was closed by the caller).
  virtual void removeWindow(const std::shared_ptr<ui::Window>& window) = 0;
  virtual ui::Desktop& desktop() = 0;
  // The pane of a window the application made, else nullptr.
  virtual Pane* paneOf(const ui::Window& window) const = 0;
  virtual ui::Rect screenRect() const = 0;
  // The part of the screen the windows have, between the menu bar and the status bar.
  virtual ui::Rect desktopRect() const = 0;

  // The workspace: the documents being edited and the project.
  virtual workspace::Documents& documents() const = 0;
  virtual workspace::Project& project() const = 0;
  const std::string& projectDir() const { return project().Root(); }
  const profile::Profile& profile() const { return project().Profile(); }
  // The path as the user reads it: relative to the project when that can be said, else as given.
  std::string shortPath(const std::string& path) const;

  // Editor windows. Open brings the window of an open file to the front, or opens one; it
  // gives the window's view, or null after telling the user why the file could not be opened.
  // A file opened by navigation (going to a definition, a reference, a symbol) that lies
  // outside the project opens read-only.
  enum class OpenedBy { User, Navigation };
  virtual editor::View* Open(const std::string& path, OpenedBy by = OpenedBy::User) = 0;
  // A new window on the document; it becomes the active window when focus is set.
  virtual std::shared_ptr<ui::Window> openDocument(std::shared_ptr<workspace::Document> doc, bool focus = true) = 0;
  virtual editor::View* activeView() const = 0;
  // The document of the active editor window, or null.
  virtual std::shared_ptr<workspace::Document> activeDocument() const = 0;

  // The places jumps left, for Back and Forward: every jump remembers the cursor first
  // (jumps().RememberCursor()).
  virtual JumpHistory& jumps() = 0;

  virtual editor::Clipboard& clipboard() = 0;
  // Puts text on the editor's clipboard and the terminal's.
  virtual void copy(const std::string& text) = 0;

  // Creates a project file in the project (running create there), says so, and opens it;
  // the file's path, or empty after showing why it failed.
  virtual std::string createProjectFile(const std::string& title,
                                        const std::function<projectfile::Created(const std::string& dir)>& create,
                                        const Error& alreadyExists) = 0;
};

}  // namespace zg::app
