#pragma once
// The debugger as the application sees it: the project's breakpoints and watch expressions,
// which outlive sessions, and the current session, started from a launch configuration. The
// views of the debugger's windows show it.
//
// Used on the application's loop only; what the sessions learn in the background reaches it
// through Options::Post.

#include <memory>
#include <string>
#include <vector>

#include "dap/breakpoints.hpp"
#include "dap/config.hpp"
#include "dap/session.hpp"
#include "profile/profile.hpp"

namespace zg::dap {

struct DebuggerOptions {
  PostFunc Post;
  std::string ProjectDir;
  profile::Profile Profile;
  // As SessionOptions: any change to show; the program stopped here; the adapter's requests.
  std::function<void()> OnChange;
  std::function<void(const Frame& frame)> OnStopped;
  decltype(SessionOptions::OnRunInTerminal) OnRunInTerminal;
  decltype(SessionOptions::OnStartDebugging) OnStartDebugging;
  dap::Timeouts Timeouts;
};

class Debugger {
 public:
  explicit Debugger(DebuggerOptions options);
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;
  // Ends the sessions, waiting a bounded while for their adapters to go.
  ~Debugger();

  dap::Breakpoints& Breakpoints() { return *breakpoints_; }
  const std::vector<std::string>& Watches() const { return *watches_; }
  void AddWatch(const std::string& expression);
  void EditWatch(std::size_t index, const std::string& expression);
  void RemoveWatch(std::size_t index);

  // The session that runs, or the last one (its console and its failure stay readable);
  // nullptr before the first.
  dap::Session* Session() const { return session_.get(); }
  // Whether a session runs.
  bool Active() const;
  // Starts a session; one that runs is stopped first. Errors as Session::Start, and "dap: no
  // <program> — <install hint>" when the profile's adapter is not installed.
  Result<void> Start(const Configuration& configuration);
  void Stop();
  // For the sessions started from now on.
  void SetTimeouts(const dap::Timeouts& timeouts) { options_.Timeouts = timeouts; }
  // Tells a running session that the file's breakpoints changed (the file was saved, a
  // breakpoint set, changed or removed).
  void BreakpointsChanged(const std::string& path);

 private:
  void sessionChanged();

  DebuggerOptions options_;
  std::shared_ptr<dap::Breakpoints> breakpoints_ = std::make_shared<dap::Breakpoints>();
  std::shared_ptr<std::vector<std::string>> watches_ = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<dap::Session> session_;
  // Stopped sessions whose adapters are still going.
  std::vector<std::shared_ptr<dap::Session>> ending_;
};

}  // namespace zg::dap
