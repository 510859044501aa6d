#pragma once
// One JSON-RPC 2.0 connection over a byte stream: requests with their replies, notifications
// both ways, and the peer's requests answered by the owner. A Framer supplied by the owner
// cuts the stream into messages.
//
// One thread runs Run, which reads and dispatches every incoming message and runs the
// handlers; any thread may call Call, Notify, Close and Request::Reply at the same time. Locks:
// the write lock is taken before the state lock, and neither is held while a handler runs or
// while a caller waits for its reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jsonrpc/framer.hpp"
#include "jsonrpc/response_error.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::jsonrpc {

// "jsonrpc: connection closed"
extern const Error ErrClosed;

class Conn;

// A request from the peer. Copies share one reply: only the first Reply of any copy is sent.
// It keeps the connection alive, so it may be answered later from any thread.
class Request {
 public:
  std::string Method;
  Json Params;  // null when the request had none

  // Answers with the value, or with the error: a ResponseError is sent as it is, any other
  // error as CodeInternalError with the error's text.
  void Reply(const Result<Json>& outcome) const;

 private:
  friend class Conn;
  struct Answer;
  std::shared_ptr<Answer> answer_;
};

using NotificationFunc = std::function<void(const std::string& method, const Json& params)>;
using RequestFunc = std::function<void(Request request)>;

class Conn {
 public:
  // An open connection; reading starts with Run. Either handler may be empty: notifications
  // are then dropped and requests answered with CodeMethodNotFound.
  Conn(std::shared_ptr<Stream> stream, std::unique_ptr<Framer> framer, NotificationFunc onNotify,
       RequestFunc onRequest);
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  ~Conn();

  // Reads and dispatches until the stream ends or fails, then fails every waiting call with
  // ErrClosed. Gives the reading error, or nothing when the stream ended or Close was called.
  Result<void> Run();

  // Sends a request (params nullopt: no "params" member) and waits for its reply or the end
  // of ctx. Gives the reply's result (null when it had none), ErrClosed, the peer's
  // ResponseError, or the context's error.
  Result<Json> Call(const Context& ctx, std::string_view method, const std::optional<Json>& params);
  // Like Call, decoding a present, non-null result into out ("jsonrpc: unreadable result: %w"
  // when it does not fit); a null result leaves out as it was.
  template <class T>
  Result<void> Call(const Context& ctx, std::string_view method, const std::optional<Json>& params,
                    T& out) {
    auto result = Call(ctx, method, params);
    if (!result) return Fail(result.error());
    if (result->is_null()) return {};
    try {
      result->get_to(out);
    } catch (const std::exception& e) {
      return Fail(unreadableResult(e.what()));
    }
    return {};
  }

  Result<void> Notify(std::string_view method, const std::optional<Json>& params);

  // Marks the connection closed and closes the stream; waiting calls end with ErrClosed once
  // Run sees the stream end. Later calls, and Close after Run has ended, do nothing.
  Result<void> Close();

  struct State;

 private:
  static Error unreadableResult(const char* why);
  std::shared_ptr<State> state_;
};

}  // namespace zg::jsonrpc
