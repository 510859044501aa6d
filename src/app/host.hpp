#pragma once
// Host: what the application offers the features it hosts (agent and terminal windows, tool
// runs, the project tree, autosave, file watching, the language commands, completion). A
// feature keeps its own state and reaches the rest of the program only through this.
//
// Everything here runs on the loop thread, but post and wake, which any thread may call.

#include <functional>
#include <memory>
#include <string>

#include "buffer/buffer.hpp"
#include "editor/clipboard.hpp"
#include "profile/profile.hpp"
#include "projectfile/projectfile.hpp"
#include "ui/desktop.hpp"
#include "ui/dialog.hpp"

namespace zg::editor {
class View;
}

namespace zg::app {

class Pane;

class Host {
 public:
  virtual ~Host() = default;

  // Runs fn on the loop thread at the loop's next turn, after what was posted before it. The
  // loop is woken once however many are posted. Safe from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Makes the loop turn and draw once more. Safe from any thread; coalesced like post.
  virtual void wake() = 0;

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

  // The project: the directory the editor was started in, and the editor's profile.
  virtual const std::string& projectDir() const = 0;
  virtual const profile::Profile& profile() const = 0;

  // Editor windows.
  virtual void Open(const std::string& path) = 0;
  virtual std::shared_ptr<ui::Window> openBuffer(buffer::Buffer buffer) = 0;
  virtual editor::View* activeView() const = 0;
  // The editor view whose buffer is the file at path, if one is open.
  virtual editor::View* viewFor(const std::string& path) const = 0;
  // Tells the application that the view's text was replaced from outside the view.
  virtual void textReplaced(editor::View& view) = 0;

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
