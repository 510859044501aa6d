#pragma once
// Debugging: the debugger as the user works with it. Sessions start from the project's debug
// configurations (a picker when there are several); the Run menu's commands and keys step and
// stop them; breakpoints are set from editor windows, move with their lines as the text is
// edited and are sent again when the file is saved; where the program stopped is shown in an
// editor window (sources the adapter only has by reference are fetched and shown read-only);
// the debugger's windows are ordinary desktop windows; F1 while stopped shows the value of the
// expression at the cursor; and a program the adapter wants run in a terminal gets a terminal
// window.
//
// Everything here runs on the loop; what the sessions learn on their threads comes through
// Host::post. Nothing waits for the adapter.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor_pane.hpp"
#include "app/host.hpp"
#include "app/pane.hpp"
#include "app/terminal_windows.hpp"
#include "dap/debugger.hpp"

namespace zg::app {

// The debugger's windows: a pane around one of the engine's views.
class DebugPane : public Pane {
 public:
  using KeyTest = std::function<bool(const KeyEvent&)>;
  DebugPane(std::string title, std::shared_ptr<ui::Widget> view, KeyTest takes = {})
      : Pane(std::move(view)), title_(std::move(title)), takes_(std::move(takes)) {}
  std::string Title() const override { return title_; }
  bool TakesKey(const KeyEvent& key) const override { return takes_ && takes_(key); }

 private:
  std::string title_;
  KeyTest takes_;
};

// The expression F1 asks the value of: the name at (or just before) column col of the line,
// with the names it is a member of ("a.b" on b of "a.b.c"); empty where there is none.
std::string HoverExpression(std::u32string_view line, int col);

class Debugging {
 public:
  Debugging(Host& host, TerminalWindows& terminals);
  ~Debugging();
  Debugging(const Debugging&) = delete;
  Debugging& operator=(const Debugging&) = delete;

  dap::Debugger& Debugger() { return *debugger_; }

  // Starts a session from the project's debug file, asking which configuration when there
  // are several; a running one is stopped first.
  void Start();
  // Continues a stopped program, else starts a session when none runs.
  void StartOrContinue();
  void Continue();
  void StepOver();
  void StepInto();
  void StepOut();
  void Pause();
  void Restart();
  void Stop();
  // A session runs; its program is stopped; it runs; it can restart.
  bool Active() const { return debugger_->Active(); }
  bool Stopped() const;
  bool Running() const;
  bool CanRestart() const;
  // What the status bar says of the session: empty when none runs.
  std::string StatusText() const;

  // On the active editor window's cursor line.
  void ToggleBreakpoint();
  // A press in an editor window's gutter beside the line.
  void GutterClick(const workspace::Document& doc, int line);
  // The condition, hit count and log message of the breakpoint on the cursor's line.
  void BreakpointOptions();
  // A breakpoint on entering a function of the name the user gives.
  void FunctionBreakpoint();

  void CreateDebugFile();
  void OpenDebugFile();
  bool HasDebugFile() const;

  enum class Window { CallStack, Variables, Watches, Console, Breakpoints };
  // Opens the window, or brings it to the front.
  void ShowWindow(Window kind);

  // Brings the editor windows' breakpoint marks and stopped line up to date: before a frame.
  void RefreshMarks();

  // F1 while the program is stopped: the value of the expression at the active editor's
  // cursor, evaluated in the chosen frame, in a message box; otherwise runs when the adapter
  // has no value for it. False, doing nothing, when no program is stopped or there is no
  // expression at the cursor.
  bool Hover(std::function<void()> otherwise);
  // Esc: gives up a hover that is still waiting; false when none was.
  bool CancelHover();

 private:
  // One session's place where the program stopped, as shown in an editor window.
  struct shownFrame {
    std::int64_t frame = -1;
    std::weak_ptr<workspace::Document> doc;
  };

  dap::Session* stoppedSession() const;
  void launch(const dap::Configuration& configuration);
  void sessionChanged();
  // Shows the frame's line in an editor window, opening it (or fetching its source) when
  // needed; focus brings the window to the front and leaves it active.
  void show(const dap::Frame& frame, bool focus);
  void showSource(const dap::Frame& frame, bool focus);
  // A document opened: the frame waiting for it is shown there.
  void opened(const std::shared_ptr<workspace::Document>& doc);
  void place(editor::View& view, const std::shared_ptr<workspace::Document>& doc, const dap::Frame& frame);
  std::shared_ptr<ui::Window> windowOf(const std::shared_ptr<workspace::Document>& doc) const;
  void runInTerminal(const dap::RunInTerminal& request, std::function<void(Result<std::optional<int>>)> answer);
  void endDebuggees();
  // Breakpoints of the active editor window's document: its path, or empty after saying why
  // there is none.
  std::string breakpointFile(const workspace::Document* doc);
  void toggleAt(const std::string& path, int line);
  void follow(const workspace::Event& event);
  void listen(const std::shared_ptr<workspace::Document>& doc);
  void edited(const workspace::Document& doc, const buffer::Edit& edit);
  editor::DebugMarks marksOf(const workspace::Document& doc, const dap::Frame* stopped) const;

  Host& host_;
  TerminalWindows& terminals_;
  std::unique_ptr<dap::Debugger> debugger_;
  std::uint64_t subscription_ = 0;
  std::map<std::uint64_t, std::uint64_t> listeners_;  // document id to its buffer's listener
  // Files whose breakpoints moved with an edit since they were last sent.
  std::vector<std::string> moved_;
  bool marksShown_ = false;

  std::uint64_t sessions_ = 0;  // sessions started
  std::uint64_t reported_ = 0;  // the last one whose end was reported
  std::string lastConfiguration_;
  shownFrame shown_;
  // A frame whose file had not opened yet when it was to be shown (files may be read in the
  // background), shown once its document opens if the program is still stopped there.
  struct waitingFrame {
    std::string path;
    dap::Frame frame;
    bool focus = false;
  };
  std::optional<waitingFrame> waiting_;
  // Sources fetched by reference in the current session.
  std::map<std::int64_t, std::weak_ptr<workspace::Document>> sources_;
  std::vector<std::weak_ptr<TerminalPane>> debuggees_;
  std::int64_t hover_ = 0;
  std::map<Window, std::weak_ptr<ui::Window>> windows_;
};

}  // namespace zg::app
