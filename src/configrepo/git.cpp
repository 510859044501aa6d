#include "configrepo/git.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/process.hpp"
#include "platform/unicode.hpp"

namespace zg::configrepo {

namespace {

// Git relays what the server says on standard error; a flood of it is not kept.
constexpr std::size_t maxStderr = 64 * 1024;
// How often a running git is checked for cancellation when no output arrives.
constexpr int cancelCheckMs = 50;

struct Output {
  std::string out;
  std::string err;
};

// Reads both pipes to their end, or until ctx is done (then false).
zg::Result<bool> collect(const Context& ctx, Process& proc, Output& output) {
  UniqueFd out = std::move(proc.Stdout()), err = std::move(proc.Stderr());
  char buf[8192];
  while (out || err) {
    if (ctx.Done()) return false;
    pollfd fds[2] = {{out.Get(), POLLIN, 0}, {err.Get(), POLLIN, 0}};
    int n = ::poll(fds, 2, cancelCheckMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("poll", errno));
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      UniqueFd& fd = i == 0 ? out : err;
      ssize_t got = ::read(fd.Get(), buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        fd = UniqueFd();
        continue;
      }
      std::string& into = i == 0 ? output.out : output.err;
      std::size_t room =
          i == 0 ? static_cast<std::size_t>(got)
                 : std::min(static_cast<std::size_t>(got), maxStderr - std::min(maxStderr, into.size()));
      into.append(buf, room);
    }
  }
  return true;
}

}  // namespace

zg::Result<std::string> Git::Run(const Context& ctx, const std::vector<std::string>& args,
                                 const std::string& gitDir) const {
  const std::string& sub = args.front();
  Command cmd;
  cmd.Program = program_;
  // Hooks never come with a clone, but the user's template directory can install some into
  // it; none of them is wanted for a throw-away copy.
  cmd.Args = {"-c", "core.hooksPath=/dev/null"};
  // An explicit repository wins over a GIT_DIR this process may have inherited.
  if (!gitDir.empty()) cmd.Args.push_back("--git-dir=" + gitDir);
  cmd.Args.insert(cmd.Args.end(), args.begin(), args.end());
  cmd.Env = {{"GIT_TERMINAL_PROMPT", "0"}};
  cmd.Stdout = Stdio::Pipe;
  cmd.Stderr = Stdio::Pipe;
  // Its own group, so cancelling also stops the transport helpers git starts.
  cmd.Group = ProcessGroup::NewGroup;

  auto proc = Process::Start(cmd);
  if (!proc) return Fail(Wrapf(proc.error(), "configrepo: git {}", sub));
  Output output;
  auto finished = collect(ctx, *proc, output);
  if (!finished || !*finished) {
    (void)proc->KillGroup(SIGKILL);
    (void)proc->Wait();
    if (!finished) return Fail(Wrapf(finished.error(), "configrepo: git {}", sub));
    return Fail(Wrapf(*ctx.Err(), "configrepo: git {}", sub));
  }
  auto status = proc->Wait();
  if (!status) return Fail(Wrapf(status.error(), "configrepo: git {}", sub));
  if (!status->Success()) {
    std::string_view said = unicode::TrimSpace(output.err);
    if (!said.empty()) return Fail(Errorf("configrepo: git {}: {}", sub, said));
    return Fail(Errorf("configrepo: git {}: {}", sub, status->String()));
  }
  return std::move(output.out);
}

}  // namespace zg::configrepo
