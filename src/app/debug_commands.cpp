// Debug sessions: starting one from the project's debug file, the commands that run and stop
// the program, what the status bar says, the project file itself, and programs run in a
// terminal window for the adapter.

#include "app/debug_commands.hpp"

#include "dap/config.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

const char* const title = "Debug";

std::string noDebugFile(const profile::Profile& profile) {
  return "This project has no " + profile.ProjectDir() + "/debug.toml yet.\n\nRun ▸ Create debug file makes one.";
}

}  // namespace

Debugging::Debugging(Host& host, TerminalWindows& terminals) : host_(host), terminals_(terminals) {
  dap::DebuggerOptions o;
  // Work from the debugger is handed to the host to run, not run where it arises.
  o.Post = [&host](std::function<void()> task) { host.post(std::move(task)); };
  o.ProjectDir = host.projectDir();
  o.Profile = host.profile();
  o.OnChange = [this] { sessionChanged(); };
  o.OnStopped = [this](const dap::Frame& frame) { show(frame, true); };
  o.OnRunInTerminal = [this](const dap::RunInTerminal& request, auto answer) {
    runInTerminal(request, std::move(answer));
  };
  debugger_ = std::make_unique<dap::Debugger>(std::move(o));
  // Subscribed only once debugger_ exists, because follow uses it. Documents already open send no
  // Opened event any more, so they get their listeners in the loop.
  subscription_ = host_.documents().Subscribe([this](const workspace::Event& e) { follow(e); });
  for (const auto& doc : host_.documents().All()) listen(doc);
}

Debugging::~Debugging() {
  // No event may reach follow while the listeners are being taken down.
  host_.documents().Unsubscribe(subscription_);
  for (const auto& doc : host_.documents().All()) {
    if (auto it = listeners_.find(doc->Id()); it != listeners_.end()) doc->Buffer().Unlisten(it->second);
  }
  // The sessions end here, each within its bounds, while everything they call back still is.
  debugger_.reset();
}

// ---- Sessions ----

void Debugging::Start() {
  const auto& loaded = host_.project().Debug();
  if (!loaded) {
    host_.ShowMessage(title, loaded.error().Message());
    return;
  }
  // An empty list stands for two cases, no file at all or a file without configurations, and the
  // message tells them apart.
  if (loaded->empty()) {
    host_.ShowMessage(title, HasDebugFile() ? "The debug file has no [[configuration]] yet." : noDebugFile(host_.profile()));
    return;
  }
  if (loaded->size() == 1) return launch(loaded->front());
  std::vector<std::string> names;
  int selected = 0;
  for (const auto& c : *loaded) {
    // The configuration launched last is preselected; if its name is gone, the first one is.
    if (c.Name == lastConfiguration_) selected = static_cast<int>(names.size());
    names.push_back(c.Name);
  }
  auto choice = ui::NewChoiceDialog("Start debugging", names, selected, host_.screenRect());
  // The list is copied into the callback, since the project may read its debug file again while
  // the dialog is open.
  host_.pushModal(choice.dialog, [this, configurations = *loaded, list = choice.list](ui::Result r) {
    int i = list->Selected();
    if (r == ui::ResultOK && i >= 0 && i < static_cast<int>(configurations.size())) {
      launch(configurations[static_cast<std::size_t>(i)]);
    }
  });
}

void Debugging::launch(const dap::Configuration& configuration) {
  // Programs of the session before are ended first, so that debuggees_ holds only those of the new
  // one.
  endDebuggees();
  lastConfiguration_ = configuration.Name;
  // Counts launches. A session's end has been told once reported_ equals this number, so it must
  // go up before the debugger starts and can call sessionChanged.
  ++sessions_;
  // What was shown belongs to the old session; a frame id of the new one could match it by chance.
  shown_ = {};
  sources_.clear();
  if (auto started = debugger_->Start(configuration); !started) {
    // The failure is told right here, so sessionChanged must not tell it again: if the third
    // launch fails, both numbers are 3 and it returns early.
    reported_ = sessions_;
    host_.ShowMessage(title, started.error().Message());
  }
}

void Debugging::StartOrContinue() {
  if (Stopped()) return Continue();
  if (!Active()) return Start();
  // A session that is still starting is active but neither stopped nor running, so the key does
  // nothing.
  if (Running()) host_.Message("The program is running: Ctrl-F5 pauses it");
}

// The stepping commands go through this, so each does nothing unless the program is stopped. The
// session stays owned by the debugger.
dap::Session* Debugging::stoppedSession() const {
  dap::Session* s = debugger_->Session();
  return s && s->State() == dap::State::Stopped ? s : nullptr;
}

bool Debugging::Stopped() const { return stoppedSession() != nullptr; }

bool Debugging::Running() const {
  const dap::Session* s = debugger_->Session();
  return s && s->State() == dap::State::Running;
}

// Active is tested first, because the session is used without a null test after it.
bool Debugging::CanRestart() const { return Active() && debugger_->Session()->CanRestart(); }

void Debugging::Continue() {
  if (auto* s = stoppedSession()) s->Continue();
}

void Debugging::StepOver() {
  if (auto* s = stoppedSession()) s->Next();
}

void Debugging::StepInto() {
  if (auto* s = stoppedSession()) s->StepIn();
}

void Debugging::StepOut() {
  if (auto* s = stoppedSession()) s->StepOut();
}

void Debugging::Pause() {
  if (Running()) debugger_->Session()->Pause();
}

void Debugging::Restart() {
  if (CanRestart()) debugger_->Session()->Restart();
}

void Debugging::Stop() { debugger_->Stop(); }

std::string Debugging::StatusText() const {
  const dap::Session* s = debugger_->Session();
  // This also covers a missing session, so s is used only below it.
  if (!Active()) return {};
  switch (s->State()) {
    case dap::State::Starting: return "Starting…";
    case dap::State::Running: return "Running";
    case dap::State::Stopped: return "Stopped: " + s->Stopped().Reason;
    case dap::State::Ended: break;
  }
  return {};
}

// Called on every change of the session: cheap unless it has just ended.
void Debugging::sessionChanged() {
  const dap::Session* s = debugger_->Session();
  if (!s || s->State() != dap::State::Ended || reported_ == sessions_) return;
  // Set before anything else is done, so that further changes, even ones set off by the steps
  // below, don't announce the same end twice.
  reported_ = sessions_;
  endDebuggees();
  // An error takes precedence over an exit code and opens a box; an ordinary end only writes to
  // the status bar.
  if (const auto& err = s->Err()) {
    host_.ShowMessage(title, "The debug session failed: " + err->Message());
  } else if (auto code = s->ExitCode()) {
    host_.Message("The debug session ended; the program exited with " + std::to_string(*code));
  } else {
    host_.Message("The debug session ended");
  }
}

// ---- The debug file ----

void Debugging::CreateDebugFile() {
  host_.createProjectFile(
      title, [this](const std::string& dir) { return dap::Create(dir, host_.profile()); }, dap::ErrExists);
}

void Debugging::OpenDebugFile() {
  if (HasDebugFile()) {
    host_.Open(dap::Path(host_.projectDir(), host_.profile()));
  } else {
    host_.ShowMessage(title, noDebugFile(host_.profile()));
  }
}

bool Debugging::HasDebugFile() const { return host_.project().HasDebug(); }

// ---- Programs the adapter runs in a terminal ----

void Debugging::runInTerminal(const dap::RunInTerminal& request,
                              std::function<void(Result<std::optional<int>>)> answer) {
  terminal::ViewOptions o;
  // Args must not be empty: its first entry is the program and the rest are its arguments, so
  // {"prog", "-v"} runs prog with -v.
  o.Shell = request.Args.front();
  o.Args.assign(request.Args.begin() + 1, request.Args.end());
  o.Dir = request.Cwd;
  o.Name = request.Title.empty() ? BaseName(o.Shell) : request.Title;
  std::vector<std::pair<std::string, std::string>> set;
  for (const auto& [name, value] : request.Env) {
    // An empty value means that the variable is to be removed, not set to nothing. Those with a
    // value are laid over the environment first, then the empty ones are erased from the result.
    if (!value.empty()) set.emplace_back(name, value);
  }
  std::vector<std::string> env = EnvironmentWith(set);
  for (const auto& [name, value] : request.Env) {
    // The "=" keeps the match to the whole name: removing PATH leaves PATH_EXTRA in place.
    if (value.empty()) std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
  }
  o.Env = std::move(env);
  auto window = terminals_.Start(std::move(o), true, [this](std::shared_ptr<terminal::View> view) {
    auto pane = std::make_shared<TerminalPane>(host_, std::move(view));
    // Remembered so that endDebuggees can end the program; the reference is weak and doesn't keep
    // a closed pane alive.
    debuggees_.push_back(pane);
    return pane;
  });
  // The adapter waits for a reply, so a failed start is answered too, with its error.
  if (!window) return answer(Fail(window.error()));
  // The terminal does not tell its program's process id; the protocol lets the answer go
  // without it.
  answer(std::optional<int>{});
}

// A program left running in its terminal once its session is over is ended; its window stays
// with what it wrote.
void Debugging::endDebuggees() {
  for (const auto& weak : debuggees_) {
    // A pane that is gone or whose program has exited needs nothing. The result of Kill is
    // dropped, since a failure changes nothing about what follows.
    if (auto pane = weak.lock(); pane && !pane->View().Exited()) (void)pane->View().Kill();
  }
  debuggees_.clear();
}

}  // namespace zg::app
