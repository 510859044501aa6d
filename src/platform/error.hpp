#pragma once
// Failures as values: an Error carries a message, an optional wrapped cause and an optional
// identity that survives wrapping, so callers can test `Is(err, ErrClosed)` however deep the
// shared error value was wrapped.

#include <any>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace zg {

class Error {
 public:
  // A plain error with this message.
  explicit Error(std::string message);
  // An error whose whole message is given and that keeps `cause` for `Is` and `Cause`.
  Error(std::string message, const Error& cause);

  // A shared error value with an identity of its own, for callers to test with `Is`.
  static Error Identity(std::string message);

  // An error that carries a value for callers to find again with As<T>, however deep it was
  // wrapped (a protocol's error object with its code, say).
  template <class T>
  static Error WithDetail(std::string message, T detail) {
    auto node = std::make_shared<Node>();
    node->message = std::move(message);
    node->detail = std::move(detail);
    return Error(std::shared_ptr<const Node>(std::move(node)));
  }

  const std::string& Message() const { return node_->message; }
  // The wrapped error, or nullptr.
  const Error* Cause() const { return node_->cause.get(); }

  // The first detail of type T on this error or the causes it wraps, or nullptr.
  template <class T>
  const T* As() const {
    for (const Error* e = this; e != nullptr; e = e->Cause()) {
      if (const T* found = std::any_cast<T>(&e->node_->detail)) return found;
    }
    return nullptr;
  }

  friend bool Is(const Error& err, const Error& target);

 private:
  struct Node {
    std::string message;
    std::shared_ptr<const Error> cause;
    const void* identity = nullptr;
    std::any detail;
  };
  explicit Error(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
  std::shared_ptr<const Node> node_;
};

// True when err, or any cause it wraps, has the identity of target.
bool Is(const Error& err, const Error& target);

// A value or the reason there is none. Dropping one unread is a compile-time warning: an
// ignored failure must be ignored on purpose ((void)).
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result() = default;
  Result(std::expected<T, Error> e) : std::expected<T, Error>(std::move(e)) {}
};

inline std::unexpected<Error> Fail(Error err) { return std::unexpected<Error>(std::move(err)); }

// A new error from a fmt format string ("{}" placeholders).
template <class... Args>
Error Errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...));
}

// "<context>: <cause's message>", keeping the cause: the usual "...: %w" wrapping.
template <class... Args>
Error Wrapf(const Error& cause, fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...) + ": " + cause.Message(), cause);
}

// A text in double quotes with escapes for quotes, backslashes, control characters, bytes that
// are not UTF-8 and runes that are not printable: the "%q" form of messages.
std::string Quote(std::string_view text);

// An error from a system error number, as "<what>: <system message in lower case>"; missing
// files, refused access and existing files wrap the identities below.
Error SystemError(std::string_view what, int errnum);

extern const Error ErrNotExist;
extern const Error ErrPermission;
extern const Error ErrExist;

}  // namespace zg

template <>
struct fmt::formatter<zg::Error> : fmt::formatter<std::string_view> {
  auto format(const zg::Error& err, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(err.Message(), ctx);
  }
};
