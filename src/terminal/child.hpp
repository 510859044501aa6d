#pragma once
// What starts a program on a terminal (Options) and the running program seen through its
// terminal (Child).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::terminal {

struct Options {
  std::string Shell{};              // the program; empty means the user's shell
  std::vector<std::string> Args{};  // its arguments, without the program itself
  std::string Dir{};                // working directory; empty means the editor's own
  int Width = 0;                  // initial size in cells, raised to at least 1
  int Height = 0;
  // The whole environment as "NAME=value" entries; absent means the editor's own.
  std::optional<std::vector<std::string>> Env{};
};

// A running child on a terminal. One thread may read while another writes, resizes or closes.
class Child {
 public:
  virtual ~Child() = default;
  // Blocks until the child writes something; fails once the child's side is gone or the child
  // was closed.
  virtual Result<std::size_t> Read(std::span<char> buffer) = 0;
  // Writes all the bytes to the child's terminal input.
  virtual Result<std::size_t> Write(std::string_view bytes) = 0;
  virtual Result<void> Resize(int width, int height) = 0;
  // Closes the terminal and ends the child; later calls do nothing.
  virtual Result<void> Close() = 0;
  // Ends the child and its process group at once, leaving the terminal open so that what
  // they wrote can still be read; nothing happens once the child has been reaped.
  virtual Result<void> Kill() = 0;
  // Waits for the child to end and reaps it; later calls, and calls beside Close, give the
  // same status.
  virtual ExitStatus Wait() = 0;
  // The bare file name of the program, such as the shell's name.
  virtual std::string Command() const = 0;
};

}  // namespace zg::terminal
