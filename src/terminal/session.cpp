/*
 * Hands a started child to the Session that owns it, or passes the start error on.
 */
#include "terminal/session.hpp"

#include <algorithm>

#include "terminal/unix_child.hpp"

namespace zg::terminal {

Result<Session> Session::Start(const Options& options) {
  auto child = startChild(options);
  if (!child) return Fail(child.error());
  return Session(std::move(*child));
}

Result<void> Session::Resize(int width, int height) {
  // UnixChild::Resize applies no lower bound of its own.
  return child_->Resize(std::max(width, 1), std::max(height, 1));
}

}  // namespace zg::terminal
