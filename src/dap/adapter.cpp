/*
 * Starts a debug adapter as a child process and gives its caller a stream to talk to it, either
 * over its standard input and output or over a loopback connection that the adapter makes itself.
 * Start picks the way from the arguments and sets up pipes, listener and reading threads; Connect
 * then returns the stream, waiting for the connection if need be. Output outside the protocol goes
 * to the callback from the reading threads. Cancel reaches a waiting Connect through an eventfd.
 * End stops the process in stages, and the destructor kills the group, joins the threads and
 * closes the protocol stream.
 */
#include "dap/adapter.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zg::dap {

namespace {

// A socket listening on 127.0.0.1 at a port the system picks, and that port.
Result<std::pair<UniqueFd, int>> listenOnLoopback() {
  // The port stays 0 from the zeroed address, which lets the system choose a free one; getsockname
  // then reads back which it was. The socket already listens when the adapter is started, so an
  // early dial waits in the queue instead of being refused.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return Fail(SystemError("socket", errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fail(SystemError("bind", errno));
  if (::listen(fd.Get(), 1) != 0) return Fail(SystemError("listen", errno));
  socklen_t len = sizeof addr;
  if (::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return Fail(SystemError("getsockname", errno));
  }
  return std::pair{std::move(fd), static_cast<int>(ntohs(addr.sin_port))};
}

// The search goes on behind the inserted text, so a replacement that itself holds the pattern is
// not expanded again. An empty pattern would be found at every position, so what must not be
// empty.
std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// Whole seconds are written as seconds, the rest in milliseconds: 2000 gives "2s", 1500 gives
// "1500ms".
std::string durationText(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return fmt::format("{}s", d.count() / 1000);
  return fmt::format("{}ms", d.count());
}

}  // namespace

Result<std::unique_ptr<Adapter>> Adapter::Start(const std::vector<std::string>& line, const std::string& dir,
                                                RawOutputFunc onOutput) {
  if (line.empty() || line.front().empty()) return Fail(Error("dap: no adapter to start"));
  Command c;
  c.Program = line.front();
  c.Args.assign(line.begin() + 1, line.end());
  c.Dir = dir;
  bool dials = false;
  // One argument with the placeholder is enough to choose dialling; the program's own name is not
  // looked at.
  for (const std::string& arg : c.Args) dials = dials || arg.find(AddressPlaceholder) != std::string::npos;
  UniqueFd listener;
  if (dials) {
    auto listening = listenOnLoopback();
    if (!listening) return Fail(Wrapf(listening.error(), "dap: starting {}", c.Program));
    listener = std::move(listening->first);
    std::string address = fmt::format("127.0.0.1:{}", listening->second);
    for (std::string& arg : c.Args) arg = replaceAll(arg, AddressPlaceholder, address);
  }
  c.Stdin = dials ? Stdio::Null : Stdio::Pipe;
  c.Stdout = Stdio::Pipe;
  c.Stderr = Stdio::Pipe;
  // A session of its own, without the editor's terminal: what it starts (debuggees, launchers)
  // can neither take the terminal's foreground nor read from it, and its group goes with it.
  c.Group = ProcessGroup::NewSession;
  // Made before the process, like the listener, so a failure up to here returns with no child to
  // stop.
  UniqueFd cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancel) return Fail(Wrapf(SystemError("eventfd", errno), "dap: starting {}", c.Program));
  auto process = Process::Start(c);
  if (!process) return Fail(Wrapf(process.error(), "dap: starting {}", c.Program));

  UniqueFd out = std::move(process->Stdout()), in = std::move(process->Stdin()), err = std::move(process->Stderr());
  // From here the adapter owns the process, so each early return below destroys it and with it
  // kills the group. The pipe ends are taken out first because the process is moved away.
  std::unique_ptr<Adapter> adapter(new Adapter(std::move(*process), std::move(listener), std::move(cancel)));
  auto errors = jsonrpc::PipeStream::New(std::move(err), UniqueFd());
  if (!errors) return Fail(Wrapf(errors.error(), "dap: starting {}", c.Program));
  // The callback is copied here, as a dialling adapter needs it a second time for standard output.
  // Two threads may then call it at once, so it has to cope with that.
  adapter->drain(*errors, "stderr", onOutput);
  if (dials) {
    auto output = jsonrpc::PipeStream::New(std::move(out), UniqueFd());
    if (!output) return Fail(Wrapf(output.error(), "dap: starting {}", c.Program));
    adapter->drain(*output, "stdout", onOutput);
  } else {
    auto stdio = jsonrpc::PipeStream::New(std::move(out), std::move(in));
    if (!stdio) return Fail(Wrapf(stdio.error(), "dap: starting {}", c.Program));
    adapter->stdio_ = *stdio;
  }
  return adapter;
}

// dialsIn_ is declared before listener_ and so is set while the parameter still holds the socket.
// It keeps its value after Connect closes the listener.
Adapter::Adapter(Process process, UniqueFd listener, UniqueFd cancel)
    : process_(std::move(process)), dialsIn_(listener), listener_(std::move(listener)), cancel_(std::move(cancel)) {}

Adapter::~Adapter() {
  (void)process_.KillGroup(SIGKILL);
  (void)process_.Wait();
  // A grandchild may hold the pipes open after the group is gone; closing our ends ends the
  // reading threads regardless.
  for (auto& stream : drained_) (void)stream->Close();
  // The callback may still run until these joins return, so whatever it refers to must outlive the
  // adapter, and the adapter must not be destroyed from inside it.
  for (auto& t : drainers_) t.join();
  if (stdio_) (void)stdio_->Close();
}

// The thread holds its own share of the stream and copies of the rest, and never touches the
// adapter. It reads on even without a callback, since a full pipe would block the process writing
// to it. End of file or a read error ends it.
void Adapter::drain(std::shared_ptr<jsonrpc::PipeStream> from, std::string category, RawOutputFunc onOutput) {
  drained_.push_back(from);
  drainers_.emplace_back([from, category = std::move(category), onOutput = std::move(onOutput)] {
    char buf[16384];
    for (;;) {
      auto n = from->Read(buf, sizeof buf);
      if (!n || *n == 0) return;
      if (onOutput) onOutput(category, std::string_view(buf, *n));
    }
  });
}

Result<std::shared_ptr<jsonrpc::Stream>> Adapter::Connect(std::chrono::milliseconds within) {
  if (stdio_) return std::shared_ptr<jsonrpc::Stream>(stdio_);
  // The deadline is fixed once on the steady clock, so interrupted polls and failed accepts do not
  // lengthen the wait, and changes to the wall clock do not matter.
  auto until = std::chrono::steady_clock::now() + within;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Fail(Errorf("dap: the adapter did not connect within {}", durationText(within)));
    pollfd fds[3] = {{listener_.Get(), POLLIN, 0}, {cancel_.Get(), POLLIN, 0}, {process_.EndFd(), POLLIN, 0}};
    // Waiting at most 100 ms at a time lets the loop ask process_.Ended() where there is no
    // descriptor that reports the end; the third entry is then left out.
    int n = ::poll(fds, fds[2].fd >= 0 ? 3 : 2, static_cast<int>(std::min<long>(left.count(), 100)));
    if (n < 0 && errno != EINTR) return Fail(Wrapf(SystemError("poll", errno), "dap: waiting for the adapter"));
    if (fds[1].revents) return Fail(Error("dap: the session was stopped before the adapter connected"));
    // Looked at before the process's end, so a connection that arrived in the same round as the
    // exit is still taken.
    if (fds[0].revents) {
      UniqueFd conn(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn) continue;
      // Messages go out as a header and a body in two writes: held back for an acknowledgement
      // that the peer delays, each would wait tens of milliseconds.
      int on = 1;
      (void)::setsockopt(conn.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      // The stream takes one descriptor for reading and one for writing, so the socket is
      // duplicated to give it both.
      UniqueFd writing(::fcntl(conn.Get(), F_DUPFD_CLOEXEC, 0));
      if (!writing) return Fail(Wrapf(SystemError("dup", errno), "dap: connecting to the adapter"));
      (void)listener_.Close();
      auto stream = jsonrpc::PipeStream::New(std::move(conn), std::move(writing));
      if (!stream) return Fail(Wrapf(stream.error(), "dap: connecting to the adapter"));
      return std::shared_ptr<jsonrpc::Stream>(*stream);
    }
    if ((fds[2].fd >= 0 && fds[2].revents) || (fds[2].fd < 0 && process_.Ended())) {
      return Fail(Error("dap: the adapter exited before it connected"));
    }
  }
}

// Nothing reads the eventfd back, so it stays readable: a Cancel that comes before a dialling
// Connect stops that one too. A write could fail only with the counter full, when it is readable
// anyway.
void Adapter::Cancel() {
  std::uint64_t one = 1;
  ssize_t ignored = ::write(cancel_.Get(), &one, sizeof one);
  (void)ignored;
}

// Sleeps in slices of up to 50 ms on the end descriptor. Without one, or when poll fails, it
// pauses 5 ms instead so that the loop does not spin. With a time of zero it just tells whether
// the process has ended already.
bool Adapter::awaitEnd(std::chrono::milliseconds within) {
  auto until = std::chrono::steady_clock::now() + within;
  while (!process_.Ended()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{process_.EndFd(), POLLIN, 0};
    if (fd.fd < 0 || ::poll(&fd, 1, static_cast<int>(std::min<long>(left.count(), 50))) < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

// With a grace of 2 s, an adapter that ignores everything gets 2 s to leave, SIGTERM, 2 s more and
// then SIGKILL. The final kill and the reaping happen on the early path as well.
void Adapter::End(std::chrono::milliseconds grace) {
  if (!awaitEnd(grace)) {
    (void)process_.KillGroup(SIGTERM);
    (void)awaitEnd(grace);
  }
  // The leader is not reaped yet, so its group can still be reached: whatever the adapter
  // started and left behind goes with it.
  (void)process_.KillGroup(SIGKILL);
  (void)process_.Wait();
}

}  // namespace zg::dap
