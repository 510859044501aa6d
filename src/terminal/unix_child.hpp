#pragma once
// The Linux child: a program started on a fresh pseudo-terminal pair as the leader of its own
// session, with the pair's slave side as its controlling terminal.

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/process.hpp"
#include "terminal/child.hpp"

namespace zg::terminal {

// Opens a pseudo-terminal pair and starts the program on it. Nothing is left open or running
// after a failure.
Result<std::unique_ptr<Child>> startChild(const Options& options);

class UnixChild final : public Child {
 public:
  // Takes the master (non-blocking), an eventfd for waking waiters, and the started process.
  UnixChild(UniqueFd master, UniqueFd wake, pid_t pid, std::string command);
  ~UnixChild() override;
  UnixChild(const UnixChild&) = delete;
  UnixChild& operator=(const UnixChild&) = delete;

  Result<std::size_t> Read(std::span<char> buffer) override;
  Result<std::size_t> Write(std::string_view bytes) override;
  Result<void> Resize(int width, int height) override;
  Result<void> Close() override;
  Result<void> Kill() override;
  ExitStatus Wait() override;
  std::string Command() const override { return command_; }

 private:
  // Calls on the master register as users for their duration, so that Close never closes the
  // descriptor under a call still using it (the number could be reused by then). Registering
  // fails once closing began.
  class Use {
   public:
    explicit Use(UnixChild& child);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return entered_; }

   private:
    UnixChild& child_;
    bool entered_;
  };

  // Waits until the master is ready for the events; fails once Close wakes everyone.
  Result<void> wait(short events);

  UniqueFd master_;  // non-blocking, so that every wait goes through poll and Close can end it
  UniqueFd wake_;    // an eventfd that Close signals
  pid_t pid_;
  std::string command_;
  std::mutex mu_;
  std::condition_variable idle_;
  int users_ = 0;
  bool closing_ = false;
  std::mutex writeMu_;  // one writer at a time, so writes never interleave
  // Guards the status; reaping and killing happen under it, so a kill never reaches a
  // process group whose leader has been reaped (its id may belong to someone else by then).
  std::mutex statusMu_;
  std::optional<ExitStatus> status_;
};

}  // namespace zg::terminal
