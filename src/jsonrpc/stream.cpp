/*
 * Reads and writes a pair of pipe descriptors so that another thread can end a blocked operation.
 * The descriptors are non-blocking: Read and Write try the system call first and, when it would
 * block, poll the descriptor together with an eventfd. Close signals that eventfd, waits until the
 * count of threads inside has dropped to zero, and then closes the descriptors.
 */
#include "jsonrpc/stream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace zg::jsonrpc {

const Error ErrStreamClosed = Error::Identity("stream closed");

namespace {

// With SIGPIPE ignored, writing to a pipe without a reader fails with EPIPE instead of ending the
// process. A handler the program installed itself is left in place, including one set through
// SA_SIGINFO.
void ignoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current;
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
      ::signal(SIGPIPE, SIG_IGN);
    }
  });
}

Result<void> setNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return Fail(SystemError("fcntl", errno));
  return {};
}

}  // namespace

Result<std::shared_ptr<PipeStream>> PipeStream::New(UniqueFd readFrom, UniqueFd writeTo) {
  ignoreSigpipeOnce();
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return Fail(SystemError("eventfd", errno));
  // Non-blocking on our side only: a pipe's two ends are separate open files, so the child's
  // ends stay as they were.
  for (const UniqueFd* fd : {&readFrom, &writeTo}) {
    // Either descriptor may be empty, which gives a one-way stream.
    if (*fd) {
      if (auto ok = setNonBlocking(fd->Get()); !ok) return Fail(ok.error());
    }
  }
  return std::make_shared<PipeStream>(std::move(readFrom), std::move(writeTo), std::move(wake));
}

PipeStream::PipeStream(UniqueFd readFrom, UniqueFd writeTo, UniqueFd wake)
    : in_(std::move(readFrom)), out_(std::move(writeTo)), wake_(std::move(wake)) {}

// Each successful enter must be paired with one leave, or Close would wait forever.
bool PipeStream::enter() {
  std::lock_guard lock(mu_);
  if (closed_) return false;
  ++users_;
  return true;
}

void PipeStream::leave() {
  std::lock_guard lock(mu_);
  if (--users_ == 0) idle_.notify_all();
}

// True when fd is ready, false once Close was called.
Result<bool> PipeStream::await(int fd, short events) {
  pollfd fds[2] = {{fd, events, 0}, {wake_.Get(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Fail(SystemError("poll", errno));
    }
    // Checked first, so closing wins over data that is ready too. The eventfd is not read back, so
    // it stays readable and wakes every waiting thread.
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

Result<std::size_t> PipeStream::Read(char* data, std::size_t size) {
  if (!enter()) return Fail(ErrStreamClosed);
  if (!in_) {
    leave();
    return Fail(Error("read: the stream is write-only"));
  }
  Result<std::size_t> result = 0;
  for (;;) {
    ssize_t n = ::read(in_.Get(), data, size);
    // A count of 0 is the end of the stream and is returned as a success.
    if (n >= 0) {
      result = static_cast<std::size_t>(n);
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      result = Fail(SystemError("read", errno));
      break;
    }
    // A hang-up also wakes the poll: the next read then sees the end or the error.
    auto ready = await(in_.Get(), POLLIN);
    if (!ready || !*ready) {
      result = ready ? Fail(ErrStreamClosed) : Fail(ready.error());
      break;
    }
  }
  leave();
  return result;
}

Result<void> PipeStream::Write(std::string_view data) {
  if (!enter()) return Fail(ErrStreamClosed);
  if (!out_) {
    leave();
    return Fail(Error("write: the stream is read-only"));
  }
  Result<void> result;
  while (!data.empty()) {
    ssize_t n = ::write(out_.Get(), data.data(), data.size());
    if (n >= 0) {
      // A pipe may take only part of the data; the loop goes on with the rest. No lock is held
      // between the parts, so callers must keep concurrent writes apart themselves.
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) {
      result = Fail(SystemError("write", errno));
      break;
    }
    auto ready = await(out_.Get(), POLLOUT);
    if (!ready || !*ready) {
      result = ready ? Fail(ErrStreamClosed) : Fail(ready.error());
      break;
    }
  }
  leave();
  return result;
}

Result<void> PipeStream::Close() {
  std::unique_lock lock(mu_);
  // A second Close returns at once, even while the first is still waiting for threads to leave.
  if (closed_) return {};
  closed_ = true;
  std::uint64_t one = 1;
  ssize_t ignored = ::write(wake_.Get(), &one, sizeof one);
  (void)ignored;
  // Threads inside Read or Write see the wake-up at once and leave; only then may the
  // descriptors go, or a number reused by another open could be read or written.
  idle_.wait(lock, [this] { return users_ == 0; });
  // Both descriptors are closed before either result is looked at; if both fail, the write side's
  // error is returned.
  auto outClosed = out_.Close();
  auto inClosed = in_.Close();
  if (!outClosed) return outClosed;
  return inClosed;
}

}  // namespace zg::jsonrpc
