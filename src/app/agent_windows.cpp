/*
 * Runs agent sessions in windows and serves what they ask of the editor: permissions, files,
 * terminals and logins. NewAgent starts a session whose callbacks carry a window number instead of
 * a pointer, and the pane is looked up by it on each use. Requests that touch windows or documents
 * are carried to the loop, and the asking thread waits until the work is done or its session
 * closes. Permission questions from agents and from the access check share one locked queue that
 * shows one dialog at a time. Closing a pane withdraws its waiting questions and granted paths.
 */
#include "app/agent_windows.hpp"

#include <algorithm>

#include <fmt/format.h>

#include <condition_variable>

#include "acp/agent.hpp"
#include "app/agent_access.hpp"
#include "app/plural.hpp"
#include "jsonrpc/response_error.hpp"
#include "app/post_once.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"
#include "workspace/file_walker.hpp"

namespace zg::app {

namespace {

// Bounds how many files are offered for mentions, so a huge project does not make the walk
// endless.
constexpr std::size_t projectFileLimit = 5000;

}  // namespace

AgentPane::AgentPane(AgentWindows& owner, std::uint64_t id, std::unique_ptr<acp::Session> session,
                     std::shared_ptr<acp::View> view)
    : Pane(view), owner_(owner), id_(id), session_(std::move(session)), view_(std::move(view)) {}

// Close() may already have run by now, so everything in it has to bear a second call. It also uses
// `owner_`, which must outlive the pane.
AgentPane::~AgentPane() { Close(); }

void AgentPane::Close() {
  owner_.dropPermissionsOf(id_);
  // A thread serving a file request gives up once the session is closed, so the threads can
  // be joined when the pane goes.
  (void)session_->Close();
}

bool AgentPane::Paste(const std::string& text) {
  view_->Paste(PastedText(text));
  return true;
}

// Null when no window is active or when the active one is not an agent's.
AgentPane* AgentWindows::activePane() const {
  auto w = host_.desktop().Active();
  return w ? dynamic_cast<AgentPane*>(host_.paneOf(*w)) : nullptr;
}

// The pointer is good only for the moment: ask again after a dialog or a posted call, since the
// window may have closed in between.
AgentPane* AgentWindows::paneWithId(std::uint64_t id) const {
  for (const auto& w : host_.desktop().Windows()) {
    if (auto* p = dynamic_cast<AgentPane*>(host_.paneOf(*w)); p && p->Id() == id) return p;
  }
  return nullptr;
}

void AgentWindows::NewAgent(const std::string& name) {
  const std::string& dir = host_.projectDir();
  const auto& agents = host_.project().Agents();
  if (!agents) {
    host_.ShowMessage("Agents", agents.error().Message());
    return;
  }
  auto found = std::find_if(agents->begin(), agents->end(), [&](const acp::Agent& a) { return a.Name == name; });
  if (found == agents->end()) {
    host_.ShowMessage("Agents", fmt::format("No agent called {} is configured.\n\nAgent ▸ Agent status lists the ones that are.",
                                            Quote(name)));
    return;
  }
  acp::Options options;
  // Taken before the session starts because the callbacks below capture it. A failed start uses
  // the number up, so no two sessions share one.
  std::uint64_t id = ++opened_;
  options.Client = {host_.profile().Slug, host_.profile().Name, ""};
  // The session needs its callbacks before the pane can exist, and the pane needs the session.
  // This slot is filled once the pane is made; updates before that are ignored.
  auto made = std::make_shared<std::weak_ptr<AgentPane>>();
  // A streamed reply is thousands of updates: the loop shows them, and the title, once a turn.
  options.OnUpdate = PostOnce(host_, [made] {
    if (auto pane = made->lock()) pane->Retitle();
  });
  options.OnPermission = [this, id](acp::Permission p) { recordPermission(id, std::move(p)); };
  options.ReadTextFile = [this, id](const Context& closing, const std::string& path) {
    return ReadForAgent(closing, id, path);
  };
  options.WriteTextFile = [this, id](const Context& closing, const std::string& path, const std::string& content) {
    return WriteForAgent(closing, id, path, content);
  };
  options.OnAuthRequired = [this, id] {
    // Looking up a pane and opening a dialog are work for the loop, so the request is posted
    // there.
    host_.post([this, id] {
      if (auto* pane = paneWithId(id)) pickLogin(*pane);
    });
  };
  options.CreateTerminal = [this, id](const Context& closing, const acp::TerminalCommand& command,
                                      const std::shared_ptr<acp::AgentTerminal>& terminal) {
    return OpenTerminal(closing, id, command, terminal);
  };
  auto session = acp::Start(dir, *found, std::move(options));
  if (!session) {
    host_.ShowMessage("Agents", session.error().Message());
    return;
  }
  // Made before the session's pointer moves into the pane. The move changes only the owner; the
  // session object itself stays where it is.
  auto view = std::make_shared<acp::View>(**session);
  view->OnCopy = [this](const std::string& text) {
    host_.copy(text);
    // Newlines plus one, so "a\nb" is reported as 2 lines.
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    host_.Message("Copied " + plural(lines, "line"));
  };
  view->OnPaste = [this] { return host_.clipboard().Text(); };
  view->Files = [this] { return ProjectFiles(); };
  view->OnOpenDiff = [this](const acp::FileDiff& diff) { OpenDiff(diff); };
  view->OnPickMode = [this] { PickMode(); };
  auto pane = std::make_shared<AgentPane>(*this, id, std::move(*session), view);
  *made = pane;
  host_.addWindow(pane);
}

void AgentWindows::CancelTurn() {
  if (auto* p = activePane()) p->Session().Cancel();
}

bool AgentWindows::TurnRunning() const {
  auto* p = activePane();
  return p && p->Session().Running();
}

void AgentWindows::CreateAgentsFile() {
  host_.createProjectFile(
      "Agents", [this](const std::string& dir) { return acp::Create(dir, host_.profile()); }, acp::ErrExists);
}

bool AgentWindows::HasNoAgentsFile() const { return !host_.project().HasAgents(); }

bool AgentWindows::PasteClipboard() {
  auto* p = activePane();
  if (!p) return false;
  p->View().Paste(host_.clipboard().Text());
  return true;
}

ui::MenuItems AgentWindows::MenuItems() {
  using ui::MenuItem;
  ui::MenuItems items;
  const auto& agents = host_.project().Agents();
  if (!agents) {
    // The test that returns false leaves this entry as a mere notice, with no action behind it.
    items.push_back(MenuItem::NewItem("(the agents file has an error)", "", {}, [] { return false; }));
  } else if (agents->empty()) {
    items.push_back(MenuItem::NewItem("(no agents configured)", "", {}, [] { return false; }));
  } else {
    // The name is copied into the action, which looks the agent up again when chosen, so the entry
    // does not depend on this list staying alive.
    for (const auto& a : *agents) items.push_back(MenuItem::NewItem(a.Name, "", [this, name = a.Name] { NewAgent(name); }));
  }
  items.push_back(MenuItem::NewSeparator());
  items.push_back(MenuItem::NewItem("~C~ancel turn", "Esc", [this] { CancelTurn(); }, [this] { return TurnRunning(); }));
  // Turns a test on a session into one for a menu item, false when no agent window is active. The
  // active pane is looked up at each call, not when the menu is built.
  auto active = [this](auto test) {
    return [this, test] {
      auto* p = activePane();
      return p && test(p->Session());
    };
  };
  items.push_back(MenuItem::NewItem("~M~ode…", "Shift-Tab", [this] { PickMode(); }, active([](const acp::Session& s) {
    return s.Modes().has_value() || !s.ConfigOptions().empty();
  })));
  items.push_back(MenuItem::NewItem("~O~ptions and model…", "", [this] { PickOption(); }, active([](const acp::Session& s) {
    return !s.ConfigOptions().empty() || s.Models().has_value();
  })));
  items.push_back(MenuItem::NewItem("~R~esume conversation…", "", [this] { ResumeConversation(); },
                                    active([](const acp::Session& s) {
                                      acp::SessionAbilities a = s.Abilities();
                                      return s.Ready() && (a.List || a.Load || a.Resume);
                                    })));
  items.push_back(MenuItem::NewItem("Log ~i~n…", "", [this] { PickLogin(); },
                                    active([](const acp::Session& s) { return !s.AuthMethods().empty(); })));
  items.push_back(MenuItem::NewItem("Create agents ~f~ile", "", [this] { CreateAgentsFile(); },
                                    [this] { return HasNoAgentsFile(); }));
  items.push_back(MenuItem::NewItem("Agent ~s~tatus", "", [this] { ShowStatus(); }));
  return items;
}

// Permissions.

void AgentWindows::recordPermission(std::uint64_t owner, acp::Permission permission) {
  {
    // Sessions and threads waiting in allowAccess both come through here, so the queue is locked.
    // The lock ends before the post, because askNextPermission takes it again.
    std::lock_guard lock(permissions_.mu);
    permissions_.waiting.push_back({owner, std::move(permission)});
  }
  host_.post([this] { askNextPermission(); });
}

void AgentWindows::askNextPermission() {
  std::optional<waitingPermission> next;
  {
    std::lock_guard lock(permissions_.mu);
    // While a question is open the posted call simply returns; answerPermission asks for the next
    // one when it is done, so nothing in the queue is forgotten.
    if (permissions_.asking || permissions_.waiting.empty()) return;
    // The entry is taken and `asking` set under one lock, so no second call can pick the same
    // question or open a dialog beside it. The dialog itself is built without the lock.
    next = std::move(permissions_.waiting.front());
    permissions_.waiting.pop_front();
    permissions_.asking = true;
  }
  acp::Permission& permission = next->permission;
  // Without options there would be no button to answer with, so the question is cancelled.
  // `asking` is cleared before the next call, which would otherwise return at once and stall the
  // queue.
  if (permission.Options.empty()) {
    permission.Cancel();
    {
      std::lock_guard lock(permissions_.mu);
      permissions_.asking = false;
    }
    askNextPermission();
    return;
  }
  // The question is asked over the window of the agent that asks it.
  std::string agent;
  // If the window is gone the question is still asked, under a title without the agent's name.
  if (auto* pane = paneWithId(next->owner)) {
    agent = pane->Session().Agent().Name;
    if (auto w = pane->Window()) host_.desktop().Focus(w);
  }
  // Shared by the dialog's buttons and the closing callback; it stays empty when no button was
  // pressed.
  auto chosen = std::make_shared<std::string>();
  auto dialog = permissionDialog(agent, permission, host_.screenRect(), chosen);
  host_.pushModal(dialog, [this, permission, chosen](ui::Result) { answerPermission(permission, *chosen); });
}

void AgentWindows::answerPermission(const acp::Permission& permission, const std::string& optionID) {
  // A dialog closed without a button counts as a refusal.
  permission.Answer(optionID.empty() ? permission.RejectOption() : optionID);
  {
    std::lock_guard lock(permissions_.mu);
    // Cleared only after the answer has been given, and before the next question, which checks it.
    permissions_.asking = false;
  }
  askNextPermission();
}

void AgentWindows::dropPermissionsOf(std::uint64_t owner) {
  {
    std::lock_guard lock(allowed_.mu);
    allowed_.paths.erase(owner);
  }
  // The questions are gathered under the lock and cancelled after it, since a cancel can run
  // callbacks that take locks of their own. Only waiting questions are affected; one already on
  // the screen is no longer in the queue.
  std::vector<acp::Permission> dropped;
  {
    std::lock_guard lock(permissions_.mu);
    // The predicate moves the permission out of just those entries it then reports for removal.
    std::erase_if(permissions_.waiting, [&](waitingPermission& w) {
      if (w.owner != owner) return false;
      dropped.push_back(std::move(w.permission));
      return true;
    });
  }
  for (const auto& p : dropped) p.Cancel();
}

// Files for agents. The buffers belong to the loop, so a request from a session's reading
// thread is carried out on the loop's next turn while the thread waits. No lock is held while
// it waits: the loop may be closing another agent and joining that agent's threads.

bool AgentWindows::onLoop(const Context& ctx, std::function<void()> work) {
  // The work uses the waiter's locals: once the waiter has given up it must not start, and the
  // waiter must not leave while it runs.
  struct state {
    std::mutex mu;
    bool abandoned = false;
    bool ran = false;
  };
  // Shared with the posted work, which can still be in the loop's queue after this function has
  // returned.
  auto s = std::make_shared<state>();
  // A child context ends either when the work cancels it or when `ctx` ends, so one wait covers
  // both.
  Context done = ctx.WithCancel();
  host_.post([s, done, work = std::move(work)] {
    std::lock_guard lock(s->mu);
    if (s->abandoned) return;
    work();
    s->ran = true;
    done.Cancel();
  });
  // Never call this on the loop itself: the posted work could not run while the loop waits here.
  done.Wait();
  // If the work is running when the session closes, this lock waits for it to end and `ran` is
  // true. If it has not begun, `abandoned` makes it return at once later, and the caller gets
  // false.
  std::lock_guard lock(s->mu);
  s->abandoned = true;
  return s->ran;
}

Result<std::string> AgentWindows::ReadFile(const Context& closing, const std::string& path) {
  std::optional<Result<std::string>> text;
  // False means the wait ended because `closing` did, so its error is set. After true, `text` has
  // been filled.
  if (!onLoop(closing, [&] { text = host_.documents().ReadText(path); })) return Fail(*closing.Err());
  return std::move(*text);
}

Result<void> AgentWindows::WriteFile(const Context& closing, const std::string& path, const std::string& content) {
  std::optional<Result<void>> written;
  if (!onLoop(closing, [&] { written = host_.documents().WriteText(path, content); })) return Fail(*closing.Err());
  return std::move(*written);
}

// Access within bounds.

Result<void> AgentWindows::allowAccess(const Context& closing, std::uint64_t owner, const std::string& verb,
                                       const std::string& path) {
  std::set<std::string> allowed;
  {
    std::lock_guard lock(allowed_.mu);
    // Copied so that the check below runs without the lock. An owner seen for the first time gets
    // an empty set.
    allowed = allowed_.paths[owner];
  }
  AccessDecision d = CheckAccess(CanonicalPath(host_.projectDir()), path, allowed);
  // A refusal goes back as an invalid-parameters error with its reason, and the user is not asked.
  if (d.Kind == Reach::Refused) return Fail(jsonrpc::ResponseError{jsonrpc::CodeInvalidParams, d.Why, {}}.ToError());
  if (d.Kind == Reach::Inside) return {};

  // The question goes through the queue of the agents' own questions, the path shown whole.
  std::vector<acp::PermissionOption> options{{"once", "Allow once", "allow_once"}};
  // Offered only where the decision allows a lasting grant; for the system's own files the user is
  // asked every time.
  if (d.Lasting) options.push_back({"conversation", "Allow for this conversation", "allow_always"});
  options.push_back({"reject", "Reject", "reject_once"});
  struct answer {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<std::string> option;
  };
  // Shared with the callback, because an answer can arrive after the waiting thread has given up
  // and left.
  auto a = std::make_shared<answer>();
  std::string where = d.Lasting ? "outside the project" : "among the system's own files";
  acp::Permission question(fmt::format("The agent wants to {} {}:", verb, where), "", options,
                           [a](const Json& result) {
                             std::lock_guard lock(a->mu);
                             // An outcome without an option id, as for a cancelled question, gives
                             // an empty string. That ends the wait and counts as a refusal.
                             a->option = result["outcome"].value("optionId", "");
                             a->cv.notify_all();
                           });
  // When the path leads somewhere else than its cleaned form says, for instance through a link,
  // the real target is shown on a second line.
  std::string shown = path;
  if (d.Resolved != CleanPath(path)) shown += "\n(which is " + d.Resolved + ")";
  question.Content.push_back({.Type = "content", .Content = {.Type = "text", .Text = shown}});
  // The queue gets a copy; the one kept here is needed to cancel the question if the session
  // closes first.
  recordPermission(owner, question);
  // The closing context does not signal this condition variable, so the wait below wakes every 50
  // ms to look at it; an answer ends it at once.
  std::unique_lock lock(a->mu);
  while (!a->option && !closing.Done()) a->cv.wait_for(lock, std::chrono::milliseconds(50));
  if (!a->option) {
    // The question's callback locks the same mutex, so it is released before the cancel.
    lock.unlock();
    question.Cancel();
    return Fail(*closing.Err());
  }
  if (*a->option == "conversation") {
    std::lock_guard allowedLock(allowed_.mu);
    // The resolved path is remembered, for this agent window only, until dropPermissionsOf erases
    // it.
    allowed_.paths[owner].insert(d.Resolved);
  }
  // Any other answer, the empty one included, falls through to the failure.
  if (*a->option == "once" || *a->option == "conversation") return {};
  return Fail(Errorf("the user did not allow the agent to {} {}: {}", verb, where, path));
}

Result<std::string> AgentWindows::ReadForAgent(const Context& closing, std::uint64_t owner, const std::string& path) {
  // Two waits follow each other, first for the user and then for the loop, and closing the session
  // ends either.
  if (auto allowed = allowAccess(closing, owner, "read a file", path); !allowed) return Fail(allowed.error());
  return ReadFile(closing, path);
}

Result<void> AgentWindows::WriteForAgent(const Context& closing, std::uint64_t owner, const std::string& path,
                                         const std::string& content) {
  if (auto allowed = allowAccess(closing, owner, "write a file", path); !allowed) return Fail(allowed.error());
  return WriteFile(closing, path, content);
}

std::vector<acp::Mention> AgentWindows::ProjectFiles() const {
  std::vector<acp::Mention> files;
  workspace::Walk(host_.projectDir(), {}, [&](const workspace::WalkEntry& e) {
    // Directories are walked but not listed, so they do not count toward the limit.
    if (e.IsFile) files.push_back({e.Relative, e.Path});
    return files.size() >= projectFileLimit ? workspace::Visit::Stop : workspace::Visit::Continue;
  });
  return files;
}

// The status report.

void AgentWindows::ShowStatus() { host_.ShowMessage("Agent status", Report()); }

std::string AgentWindows::Report() const {
  const std::string& dir = host_.projectDir();
  std::vector<std::string> lines;
  lines.push_back("Agents file: " + acp::ProjectPath(dir, host_.profile()));
  std::string user = acp::UserPath(host_.profile());
  // There may be no path for the user's own file, and then the line is left out.
  if (!user.empty()) lines.push_back("Your own:    " + user);
  lines.push_back("");
  const auto& agents = host_.project().Agents();
  if (!agents) {
    lines.push_back("The agents could not be read:");
    lines.push_back("  " + agents.error().Message());
  } else if (!agents->empty()) {
    lines.push_back(fmt::format("{} configured:", agents->size()));
    for (const auto& a : *agents) {
      lines.push_back("  " + a.Name);
      lines.push_back("    " + a.CommandLine());
    }
  } else {
    lines.push_back("No agents are configured.");
    lines.push_back("Agent ▸ Create agents file writes one to start from.");
  }
  // Only the active agent window is described in detail; the list above covers what is configured,
  // running or not.
  if (auto* p = activePane()) {
    lines.push_back("");
    for (auto& l : sessionReport(p->Session())) lines.push_back(std::move(l));
  }
  std::string out;
  // The newline goes before each line but the first, so the text does not end with an empty line.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace zg::app
