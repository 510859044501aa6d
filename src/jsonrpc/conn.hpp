#pragma once
// One JSON-RPC 2.0 connection over a byte stream: requests with their replies, notifications
// both ways, and the peer's requests answered by the owner. A Framer supplied by the owner
// cuts the stream into messages.
//
// One thread runs Run, which reads and dispatches every incoming message and runs the
// handlers; any thread may call Call, CallAsync, Cancel, Notify, Close and Request::Reply at the
// same time. A thread of the connection's own ends requests whose deadline passed. Locks: the
// write lock is taken before the state lock, and neither is held while a handler or a reply
// callback runs, or while a caller waits for its reply.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "jsonrpc/framer.hpp"
#include "jsonrpc/response_error.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::jsonrpc {

// "jsonrpc: connection closed"
extern const Error ErrClosed;

// "jsonrpc: unreadable result: <why>", for a result that does not decode as the caller wants.
Error UnreadableResult(std::string_view why);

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
// What a request sent with CallAsync hears, once: the reply's result (null when it had none), or
// the peer's ResponseError, ErrClosed, ErrDeadlineExceeded or ErrCanceled.
using ReplyFunc = std::function<void(Result<Json> outcome)>;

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
      return Fail(UnreadableResult(e.what()));
    }
    return {};
  }

  // Sends a request without waiting and gives its id. onReply is called exactly once: with the
  // reply, or ErrClosed when the connection ends first, on the reading thread; with
  // ErrDeadlineExceeded once the deadline has passed, on the connection's deadline thread (a
  // deadline of time_point::max() never passes); with ErrCanceled by Cancel, on its caller's
  // thread. When the request cannot be sent (the connection is closed, writing failed) the
  // error is given here and onReply is never called.
  using Clock = std::chrono::steady_clock;
  Result<std::int64_t> CallAsync(std::string_view method, const std::optional<Json>& params,
                                 Clock::time_point deadline, ReplyFunc onReply);
  // Gives up a request of CallAsync that still waits: its onReply hears ErrCanceled now, and a
  // reply that comes later is dropped. Tells the peer nothing (each protocol has its own way);
  // answers whether the request was still waiting.
  bool Cancel(std::int64_t id);

  Result<void> Notify(std::string_view method, const std::optional<Json>& params);

  // Marks the connection closed and closes the stream; waiting calls end with ErrClosed once
  // Run sees the stream end. Later calls, and Close after Run has ended, do nothing.
  Result<void> Close();

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::jthread deadlines_;  // last: stopped before the state goes
};

}  // namespace zg::jsonrpc
