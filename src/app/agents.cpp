// Agent windows: conversations with the configured coding agents, their file requests served
// from the open buffers, and their permission requests asked one at a time.

#include <algorithm>

#include <fmt/format.h>

#include "acp/agent.hpp"
#include "app/app.hpp"
#include "ui/button.hpp"
#include "ui/draw.hpp"
#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

constexpr std::size_t projectFileLimit = 5000;
// The dialog is at least this wide even when its buttons need less.
constexpr int permissionMinWidth = 48;
constexpr int permissionButtonGap = 2;

std::string projectDir() {
  std::string cwd = CurrentDir();
  return cwd.empty() ? "." : cwd;
}

// Text cut to fit: longer than `over` characters becomes its first `keep` and "…".
std::string cutText(const std::string& text, int keep, int over) {
  // Counts code points, because cutting UTF-8 bytes could split a character. With keep 41 and over
  // 42, a text of 42 stays whole and one of 43 becomes 41 plus "…", 42 again.
  std::u32string runes = unicode::Decode(text);
  if (static_cast<int>(runes.size()) <= over) return text;
  runes.resize(static_cast<std::size_t>(std::max(keep, 0)));
  return unicode::Encode(runes) + "…";
}

}  // namespace

// agents_ is keyed by window address. A window that isn't an agent's has no entry and gives null,
// which is how callers tell the two kinds apart.
acp::View* App::agentView(const ui::Window& window) const {
  auto it = agents_.find(&window);
  return it == agents_.end() ? nullptr : it->second.view.get();
}

acp::Session* App::activeAgentSession() const {
  auto w = desktop_->Active();
  if (!w) return nullptr;
  auto it = agents_.find(w.get());
  return it == agents_.end() ? nullptr : it->second.session.get();
}

void App::NewAgent(const std::string& name) {
  std::string dir = projectDir();
  auto agents = acp::Load(dir, profile_);
  if (!agents) {
    ShowMessage("Agents", agents.error().Message());
    return;
  }
  auto found = std::find_if(agents->begin(), agents->end(),
                            [&](const acp::Agent& a) { return a.Name == name; });
  if (found == agents->end()) {
    ShowMessage("Agents", fmt::format("No agent called {} is configured.\n\nAgent ▸ Agent status lists the ones that are.",
                                      Quote(name)));
    return;
  }
  acp::Options options;
  // Permissions are tagged with this number rather than the window, which doesn't exist until the
  // session has started.
  std::uint64_t id = ++agentsOpened_;
  options.Client = {profile_.Slug, profile_.Name, ""};
  // Updates only wake the loop; refreshAgentTitles copies the view's title to the window
  // separately.
  options.OnUpdate = [this] { wake(); };
  options.OnPermission = [this, id](acp::Permission p) { recordPermission(id, std::move(p)); };
  options.ReadTextFile = [this](const Context& closing, const std::string& path) {
    return readForAgent(closing, path);
  };
  options.WriteTextFile = [this](const Context& closing, const std::string& path, const std::string& content) {
    return writeForAgent(closing, path, content);
  };
  auto session = acp::Start(dir, *found, std::move(options));
  if (!session) {
    ShowMessage("Agents", session.error().Message());
    return;
  }
  auto view = std::make_shared<acp::View>(**session);
  view->OnCopy = [this](const std::string& text) { copyFromAgent(text); };
  view->OnPaste = [this] { return clipboard_->Text(); };
  view->Files = [this] { return projectFiles(); };
  auto window = ui::Window::NewWindow(view->Title(), view);
  // OnClose is stored in the window itself, so capturing a shared_ptr there would keep the window
  // alive for good.
  std::weak_ptr<ui::Window> weak = window;
  window->OnClose = [this, weak] {
    if (auto w = weak.lock()) closeAgent(w);
    return true;
  };
  // The map owns the session, while the view made above holds only a reference to it. The entry
  // must therefore last as long as the view can be used.
  agents_[window.get()] = {id, std::move(*session), view};
  addWindow(window);
}

void App::closeAgent(const std::shared_ptr<ui::Window>& window) {
  // The caller's shared_ptr keeps the window alive past its removal, so its address still works as
  // the key below.
  desktop_->Remove(window);
  completion_->Hide();
  auto it = agents_.find(window.get());
  if (it == agents_.end()) return;
  dropPermissionsOf(it->second.id);
  (void)it->second.session->Close();
  // Waits for the session's threads; one serving a file request gives up once it is closed.
  agents_.erase(it);
}

void App::closeAgents() {
  // The windows stay until the application goes, so their views keep their sessions.
  for (auto& [window, agent] : agents_) {
    dropPermissionsOf(agent.id);
    (void)agent.session->Close();
  }
}

void App::refreshAgentTitles() {
  for (const auto& w : desktop_->Windows()) {
    // Compared first so that SetTitle is called only for a title that has changed.
    if (auto* v = agentView(*w); v && w->Title() != v->Title()) w->SetTitle(v->Title());
  }
}

void App::CancelAgentTurn() {
  if (auto* s = activeAgentSession()) s->Cancel();
}

bool App::agentTurnRunning() const {
  auto* s = activeAgentSession();
  return s && s->Running();
}

void App::CreateAgentsFile() {
  createProjectFile(
      "Agents", [this](const std::string& dir) { return acp::Create(dir, profile_); }, acp::ErrExists);
}

bool App::hasNoAgentsFile() const { return !acp::Exists(projectDir(), profile_); }

// Permissions.

void App::recordPermission(std::uint64_t owner, acp::Permission permission) {
  {
    std::lock_guard lock(permissions_.mu);
    permissions_.waiting.push_back({owner, std::move(permission)});
  }
  // Called from session threads, so it queues the request and wakes the loop without building any
  // dialog itself.
  wake();
}

void App::askNextPermission() {
  std::optional<acp::Permission> next;
  {
    std::lock_guard lock(permissions_.mu);
    // The flag is set in the same locked section that pops the request, so two requests can't both
    // get a dialog.
    if (permissions_.asking || permissions_.waiting.empty()) return;
    next = std::move(permissions_.waiting.front().permission);
    permissions_.waiting.pop_front();
    permissions_.asking = true;
  }
  // A request with no options can't be answered by a button and is cancelled. This call then ends;
  // whatever is next in the queue waits for another call.
  if (next->Options.empty()) {
    next->Cancel();
    std::lock_guard lock(permissions_.mu);
    permissions_.asking = false;
    return;
  }
  auto chosen = std::make_shared<std::string>();
  auto dialog = permissionDialog(*next, screenRect(), chosen);
  // Copies the permission because next is local, and shares chosen so that the button's choice can
  // be read once the dialog has closed.
  pushModal(dialog, [this, permission = *next, chosen](ui::Result) { answerPermission(permission, *chosen); });
}

void App::answerPermission(const acp::Permission& permission, const std::string& optionID) {
  // chosen is still empty when no button was pressed, and the request is then rejected. Clearing
  // the flag afterwards only permits the next question; it doesn't ask it.
  permission.Answer(optionID.empty() ? permission.RejectOption() : optionID);
  std::lock_guard lock(permissions_.mu);
  permissions_.asking = false;
}

void App::dropPermissionsOf(std::uint64_t owner) {
  std::vector<acp::Permission> dropped;
  {
    std::lock_guard lock(permissions_.mu);
    std::erase_if(permissions_.waiting, [&](waitingPermission& w) {
      if (w.owner != owner) return false;
      dropped.push_back(std::move(w.permission));
      return true;
    });
  }
  // Done outside the lock, so whatever Cancel sets off doesn't run with the queue held.
  for (const auto& p : dropped) p.Cancel();
}

std::shared_ptr<ui::Dialog> permissionDialog(const acp::Permission& permission, const ui::Rect& screen,
                                             std::shared_ptr<std::string> chosen) {
  int buttons = 0;
  for (const auto& o : permission.Options) buttons += ui::ButtonWidth(o.Name);
  // Gaps lie between buttons, so three buttons have two gaps, 4 columns. This relies on there
  // being at least one option, which askNextPermission has checked.
  buttons += permissionButtonGap * static_cast<int>(permission.Options.size() - 1);
  // Buttons plus a margin of 6, held between the minimum and the screen less 4. On a screen 80
  // wide, buttons taking 60 give min(76, 66) = 66; buttons taking 20 give the minimum, 48.
  int width = std::min(std::max(screen.W - 4, permissionMinWidth), std::max(buttons + 6, permissionMinWidth));
  // Labels are width - 6 wide, so a cut title of width - 7 characters leaves one column for the
  // "…". The detail line allows for two more columns, its indent.
  std::vector<std::string> lines{
      cutText(permission.Title.empty() ? "The agent wants to act" : permission.Title, width - 7, width - 6)};
  if (!permission.Detail.empty()) {
    lines.push_back("");
    lines.push_back("  " + cutText(permission.Detail, width - 9, width - 8));
  }
  int n = static_cast<int>(lines.size());
  auto d = ui::Dialog::NewDialog("Agent");
  // The height is the text plus 6 rows. With title, blank and detail, n is 3: a dialog 9 high,
  // text on rows 2 to 4 and buttons on row 6.
  d->Layout((screen.W - width) / 2, (screen.H - n - 6) / 2, width, n + 6);
  for (int i = 0; i < n; ++i) d->AddAt(ui::Label::NewLabel(lines[static_cast<std::size_t>(i)]), 3, 2 + i, width - 6);
  int x = (width - buttons) / 2;
  // Buttons wider than the dialog would start left of its edge: for 100 columns in a width of 76,
  // x would be -12, so the row starts at 1.
  if (x <= 0) x = 1;
  bool first = true;
  for (const auto& o : permission.Options) {
    // The option id is copied because the dialog outlives the permission passed in. It is stored
    // before close(), so it is in place when the result callback reads it.
    ui::addButton(*d, o.Name, x, n + 3, first, [close = d->Closer(ui::ResultOK), chosen, id = o.OptionID] {
      *chosen = id;
      close();
    });
    x += ui::ButtonWidth(o.Name) + permissionButtonGap;
    first = false;
  }
  return d;
}

// Files for agents. The buffers belong to the loop, so a request from the session's reading
// thread is carried out on the loop's next turn while the thread waits.

Result<std::string> App::readForAgent(const Context& closing, const std::string& path) {
  std::lock_guard files(agentFiles_);
  std::optional<std::string> text;
  if (!runOnLoop(closing, [&] {
        // The buffer wins only when it has unsaved edits; otherwise text stays empty and the file
        // is read from disk after the loop has let go.
        if (auto* v = viewFor(path); v && v->Buffer().Modified()) text = v->Buffer().ValidText();
      })) {
    return Fail(*closing.Err());
  }
  if (text) return *text;
  return ReadFile(path);
}

Result<void> App::writeForAgent(const Context& closing, const std::string& path, const std::string& content) {
  std::lock_guard files(agentFiles_);
  bool inBuffer = false;
  if (!runOnLoop(closing, [&] {
        if (auto* v = viewFor(path)) {
          // The text goes into the open buffer and not to disk. OnChange is called by hand here,
          // and it may be unset.
          v->Buffer().SetText(content);
          if (v->OnChange) v->OnChange();
          inBuffer = true;
        }
      })) {
    return Fail(*closing.Err());
  }
  if (inBuffer) return {};
  return WriteFileAtomic(path, content);
}

editor::View* App::viewFor(const std::string& path) const {
  std::string wanted = AbsolutePath(path);
  for (const auto& w : desktop_->Windows()) {
    auto* v = editorView(*w);
    // Both sides are made absolute so that a relative and a full spelling of one file match. A
    // buffer without a path is passed over, and the first match in window order is used.
    if (v && !v->Buffer().Path().empty() && AbsolutePath(v->Buffer().Path()) == wanted) return v;
  }
  return nullptr;
}

bool App::runOnLoop(const Context& ctx, std::function<void()> work) {
  // The work uses the waiter's locals: once the waiter has given up it must not start, and the
  // waiter must not leave while it runs.
  struct state {
    std::mutex mu;
    bool abandoned = false;
    bool ran = false;
  };
  auto s = std::make_shared<state>();
  // Cancelling this derived context wakes the waiter without ending ctx, which the session goes on
  // using.
  Context done = ctx.WithCancel();
  {
    // Released before the wait below; runLoopTasks needs the same mutex to collect the task.
    std::lock_guard lock(loopTasks_.mu);
    loopTasks_.tasks.push_back([s, done, work = std::move(work)] {
      std::lock_guard lock(s->mu);
      if (s->abandoned) return;
      work();
      s->ran = true;
      done.Cancel();
    });
  }
  wake();
  done.Wait();
  // Blocks while the work is under way, so the caller's locals outlive it. Work not yet begun sees
  // abandoned and does nothing, and the result is false.
  std::lock_guard lock(s->mu);
  s->abandoned = true;
  return s->ran;
}

void App::runLoopTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(loopTasks_.mu);
    // Swapping empties the queue in one step and lets the tasks run unlocked, so other threads can
    // go on queueing. Tasks added meanwhile wait for the next call.
    tasks.swap(loopTasks_.tasks);
  }
  for (auto& t : tasks) t();
}

std::vector<acp::Mention> App::projectFiles() const {
  std::string dir = projectDir();
  std::vector<acp::Mention> files;
  std::function<void(const std::string&)> walk = [&](const std::string& relative) {
    auto entries = ListDir(relative.empty() ? dir : JoinPath(dir, relative));
    if (!entries) return;
    for (const auto& e : *entries) {
      // Stops at the limit at every depth. The walk goes into a directory as soon as it meets it,
      // so a full list may lack later siblings.
      if (files.size() >= projectFileLimit) return;
      std::string name = relative.empty() ? e.name : relative + "/" + e.name;
      std::string path = JoinPath(dir, name);
      if (e.isLink) continue;
      if (e.isDir) {
        if (e.name != ".git") walk(name);
      } else if (IsRegularFile(path)) {
        files.push_back({name, path});
      }
    }
  };
  walk("");
  return files;
}

void App::copyFromAgent(const std::string& text) {
  // The text goes to the editor's own clipboard, which Paste reads, and also to the screen's.
  clipboard_->SetText(text);
  screen_.SetClipboard(text);
  int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  Message("Copied " + plural(lines, "line"));
}

void App::PasteClipboard() {
  auto front = desktop_->Active();
  // An agent window takes the text in its prompt; otherwise the paste goes to the editor view.
  if (auto* agent = front ? agentView(*front) : nullptr) {
    agent->Paste(clipboard_->Text());
    return;
  }
  withView([](editor::View& v) { v.Paste(); });
}

// The status report.

void App::AgentStatus() { ShowMessage("Agent status", agentReport()); }

std::string App::agentReport() const {
  std::string dir = projectDir();
  std::vector<std::string> lines;
  lines.push_back("Agents file: " + acp::ProjectPath(dir, profile_));
  std::string user = acp::UserPath(profile_);
  if (!user.empty()) lines.push_back("Your own:    " + user);
  lines.push_back("");
  auto agents = acp::Load(dir, profile_);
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
  if (auto* s = activeAgentSession()) {
    lines.push_back("");
    for (auto& l : sessionReport(*s)) lines.push_back(std::move(l));
  }
  std::string out;
  // The newline goes in front of every line but the first, so the report doesn't end with one.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

std::vector<std::string> sessionReport(const acp::Session& s) {
  std::vector<std::string> lines;
  lines.push_back("This window — " + s.Agent().Name + ":");
  acp::Implementation info = s.AgentInfo();
  // Trimming drops the space left at the end when the program gives no version.
  if (!info.Name.empty()) lines.push_back("  program: " + std::string(unicode::TrimSpace(info.Name + " " + info.Version)));
  // The order matters: an error hides the other states, and a session that isn't ready is shown as
  // starting whatever Running() says.
  if (auto err = s.Err()) {
    lines.push_back("  stopped: " + err->Message());
  } else if (!s.Ready()) {
    lines.push_back("  starting…");
  } else if (s.Running()) {
    lines.push_back("  a turn is running");
  } else {
    lines.push_back("  ready");
  }
  acp::Usage usage = s.Usage();
  // A size of zero gives no meaningful "of", so the line is left out.
  if (usage.Size > 0) lines.push_back(fmt::format("  context: {} of {}", usage.Used, usage.Size));
  if (auto n = s.Unknown(); n > 0) lines.push_back(fmt::format("  {} updates this editor does not understand", n));
  if (auto u = s.Unreadable(); !u.empty()) {
    lines.push_back("  the last one it could not read — " + u);
    lines.push_back("  set ZARVO_ACP_TRACE=<file> and start the editor again to see the wire");
  }
  auto commands = s.Commands();
  if (!commands.empty()) {
    lines.push_back("  commands — type / in the box to pick one:");
    for (const auto& c : commands) {
      std::string line = "    /" + c.Name;
      if (!c.Description.empty()) line += " — " + c.Description;
      if (c.InputHint && !c.InputHint->empty()) line += " <" + *c.InputHint + ">";
      lines.push_back(std::move(line));
    }
  }
  auto log = s.Log();
  if (!log.empty()) {
    lines.push_back("");
    lines.push_back("What it said on standard error:");
    // Shows the last 8 lines at most: with 20 in the log it starts at index 12, with 5 at index 0.
    // Testing the size first keeps the unsigned subtraction from wrapping.
    for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) lines.push_back("  " + log[i]);
  }
  return lines;
}

}  // namespace zg::app
