/*
 * Keeps one current session and a list of stopped ones that are still winding down, and lends
 * breakpoints and watches to each session it starts. Start retires the old session before it
 * launches the next. Sessions report back through sessionChanged, which releases the retired ones
 * that are gone and then tells the application.
 */
#include "dap/debugger.hpp"

#include <algorithm>

namespace zg::dap {

Debugger::Debugger(DebuggerOptions options) : options_(std::move(options)) {}

Debugger::~Debugger() {
  // Each session says goodbye and waits for its adapter, within its bounds.
  ending_.clear();
  session_.reset();
}

bool Debugger::Active() const { return session_ && session_->State() != State::Ended; }

Result<void> Debugger::Start(const Configuration& configuration) {
  if (session_) {
    session_->Stop();
    // The move leaves session_ empty, so there is no current session until the new one has
    // started.
    ending_.push_back(std::move(session_));
  }
  SessionOptions o;
  o.Post = options_.Post;
  o.ProjectDir = options_.ProjectDir;
  o.ClientID = options_.Profile.Slug;
  o.ClientName = options_.Profile.Name;
  o.Breakpoints = breakpoints_;
  o.Watches = watches_;
  // The callback holds this, so a session must not call it once the Debugger is gone.
  o.OnChange = [this] { sessionChanged(); };
  o.OnStopped = options_.OnStopped;
  o.OnRunInTerminal = options_.OnRunInTerminal;
  o.OnStartDebugging = options_.OnStartDebugging;
  o.Timeouts = options_.Timeouts;
  auto started = Session::Start(configuration, std::move(o));
  if (!started) {
    if (configuration.DefaultAdapter && Is(started.error(), ErrNotExist)) {
      return Fail(Error(fmt::format("dap: no {} — {}", options_.Profile.Adapter.Command,
                                    options_.Profile.Adapter.InstallHint), started.error()));
    }
    return Fail(started.error());
  }
  session_ = std::move(*started);
  // A change reported during Session::Start would find session_ still empty, so listeners are told
  // again now that it is set.
  sessionChanged();
  return {};
}

void Debugger::Stop() {
  // The session stays in session_, which keeps its console readable after the stop.
  if (session_) session_->Stop();
}

void Debugger::sessionChanged() {
  std::erase_if(ending_, [](const std::shared_ptr<dap::Session>& s) { return s->Gone(); });
  if (options_.OnChange) options_.OnChange();
}

void Debugger::BreakpointsChanged(const std::string& path) {
  // Breakpoints go to a live session only, while the watch methods below refresh an ended one as
  // well.
  if (Active()) session_->SendBreakpoints(path);
}

void Debugger::AddWatch(const std::string& expression) {
  watches_->push_back(expression);
  if (session_) session_->RefreshWatches();
}

void Debugger::EditWatch(std::size_t index, const std::string& expression) {
  if (index >= watches_->size()) return;
  (*watches_)[index] = expression;
  if (session_) session_->RefreshWatches();
}

void Debugger::RemoveWatch(std::size_t index) {
  if (index >= watches_->size()) return;
  watches_->erase(watches_->begin() + static_cast<std::ptrdiff_t>(index));
  if (session_) session_->RefreshWatches();
}

}  // namespace zg::dap
