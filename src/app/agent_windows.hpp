#pragma once
// Agent windows: conversations with the configured coding agents, their file requests served
// from the open buffers, the commands they run in terminal windows, and their permission
// requests asked one at a time, oldest first.
//
// Threads: each session's threads call recordPermission, the file requests and OpenTerminal;
// everything else runs on the loop. The permission queue has its own lock; no lock is held
// while a file request or a terminal waits for the loop.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "acp/prompt.hpp"
#include "acp/session.hpp"
#include "acp/view.hpp"
#include "app/host.hpp"
#include "app/pane.hpp"
#include "app/terminal_windows.hpp"
#include "platform/context.hpp"
#include "ui/menu.hpp"

namespace zg::app {

class AgentTerminalPane;
class AgentWindows;

class AgentPane : public Pane {
 public:
  AgentPane(AgentWindows& owner, std::uint64_t id, std::unique_ptr<acp::Session> session,
            std::shared_ptr<acp::View> view);
  // Stops the agent if that was not done, and waits for the session's threads.
  ~AgentPane() override;

  std::string Title() const override { return view_->Title(); }
  void Close() override;
  bool Paste(const std::string& text) override;
  std::uint64_t Id() const { return id_; }
  acp::Session& Session() { return *session_; }
  acp::View& View() { return *view_; }

 private:
  AgentWindows& owner_;
  std::uint64_t id_;
  std::unique_ptr<acp::Session> session_;
  std::shared_ptr<acp::View> view_;
};

class AgentWindows {
 public:
  explicit AgentWindows(Host& host) : host_(host) {}

  // Opens a conversation with the configured agent of that name.
  void NewAgent(const std::string& name);
  // The Agent menu: the configured agents, then the commands.
  ui::MenuItems MenuItems();
  void CancelTurn();
  bool TurnRunning() const;
  void CreateAgentsFile();
  bool HasNoAgentsFile() const;
  // The agent status report in a message box.
  void ShowStatus();
  std::string Report() const;
  // Edit ▸ Paste into the active agent window's prompt; false when another window is active.
  bool PasteClipboard();

  // Permission requests; recordPermission is safe from any thread. owner tells the window.
  void recordPermission(std::uint64_t owner, acp::Permission permission);
  void askNextPermission();
  void dropPermissionsOf(std::uint64_t owner);

  // The agents' file requests, served from the open buffers on the loop's next turn while
  // the calling thread waits; they give up when closing ends. Safe from any thread but the
  // loop's.
  Result<std::string> ReadFile(const Context& closing, const std::string& path);
  Result<void> WriteFile(const Context& closing, const std::string& path, const std::string& content);
  // Runs the command of the conversation in window owner in a terminal window opened behind
  // the active one, feeding terminal its output and exit status and giving it the kill; on
  // the loop's next turn while the calling thread waits, like the file requests.
  Result<void> OpenTerminal(const Context& closing, std::uint64_t owner, const acp::TerminalCommand& command,
                            const std::shared_ptr<acp::AgentTerminal>& terminal);
  // The files an agent may be pointed at with "@": the project's regular files.
  std::vector<acp::Mention> ProjectFiles() const;

  // The file requests of the conversation in window owner: a path outside the project's reach
  // is asked about first (see agent_access.hpp), then served by ReadFile and WriteFile.
  Result<std::string> ReadForAgent(const Context& closing, std::uint64_t owner, const std::string& path);
  Result<void> WriteForAgent(const Context& closing, std::uint64_t owner, const std::string& path,
                             const std::string& content);

  // The active agent window's login, mode, options and earlier conversations, picked from
  // lists; each says so when the agent offers nothing of the kind.
  void PickLogin();
  void PickMode();
  void PickOption();
  void ResumeConversation();
  // Shows a tool call's change: the old text in a read-only window beside the file as it is
  // now (or the new text, when the file is not there).
  void OpenDiff(const acp::FileDiff& diff);

 private:
  AgentPane* activePane() const;
  AgentPane* paneWithId(std::uint64_t id) const;
  void answerPermission(const acp::Permission& permission, const std::string& optionID);
  // Runs work on the loop's next turn and waits for it; false when ctx ended first (the work
  // then never runs).
  bool onLoop(const Context& ctx, std::function<void()> work);
  Result<void> openTerminal(std::uint64_t owner, const acp::TerminalCommand& command,
                            const std::shared_ptr<acp::AgentTerminal>& terminal);
  // Shows the terminal's last lines in its conversation when they changed.
  void showTerminal(AgentTerminalPane& pane);
  // Asks the user whether the conversation in window owner may `verb` a path out of bounds;
  // waits for the answer on the calling thread (never the loop's). The error says why not.
  Result<void> allowAccess(const Context& closing, std::uint64_t owner, const std::string& verb,
                           const std::string& path);
  void pickLogin(AgentPane& pane);
  void pickChoice(const std::string& title, std::vector<std::string> items, int selected,
                  std::function<void(int)> chosen);

  Host& host_;
  TerminalWindows terminals_{host_};
  std::uint64_t opened_ = 0;
  struct waitingPermission {
    std::uint64_t owner;
    acp::Permission permission;
  };
  struct {
    std::mutex mu;
    std::deque<waitingPermission> waiting;
    bool asking = false;
  } permissions_;
  // The paths outside the project each conversation was allowed for its whole length.
  struct {
    std::mutex mu;
    std::map<std::uint64_t, std::set<std::string>> paths;
  } allowed_;
};

// The lines of the agent status report about one window's session.
std::vector<std::string> sessionReport(const acp::Session& session);
// The dialog asking a permission for the named agent; pressing a button stores its option id
// in chosen.
std::shared_ptr<ui::Dialog> permissionDialog(const std::string& agent, const acp::Permission& permission,
                                             const ui::Rect& screen, std::shared_ptr<std::string> chosen);

}  // namespace zg::app
