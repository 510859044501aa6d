#pragma once
// A terminal session: the one child of a terminal view. One thread may read while another
// writes, resizes and closes.

#include <memory>

#include "terminal/child.hpp"

namespace zg::terminal {

class Session {
 public:
  explicit Session(std::unique_ptr<Child> child) : child_(std::move(child)) {}
  // Starts the child (see startChild).
  static Result<Session> Start(const Options& options);

  Result<std::size_t> Read(std::span<char> buffer) { return child_->Read(buffer); }
  Result<std::size_t> Write(std::string_view bytes) { return child_->Write(bytes); }
  // Sizes below 1 are raised to 1.
  Result<void> Resize(int width, int height);
  // Closes the terminal, kills the child and waits for it.
  Result<void> Close() { return child_->Close(); }
  // Kills the child's process group, keeping the terminal open.
  Result<void> Kill() { return child_->Kill(); }
  // Waits for the child to end; its exit status.
  ExitStatus Wait() { return child_->Wait(); }
  std::string Command() const { return child_->Command(); }

 private:
  std::unique_ptr<Child> child_;
};

}  // namespace zg::terminal
