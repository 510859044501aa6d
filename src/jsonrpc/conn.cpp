#include "jsonrpc/conn.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include "jsonrpc/nesting.hpp"
#include "platform/thread.hpp"
#include "platform/unicode.hpp"

namespace zg::jsonrpc {

const Error ErrClosed = Error::Identity("jsonrpc: connection closed");

namespace {

// One incoming message, as far as this layer looks into it.
struct Message {
  bool hasId = false;  // an "id" member, even null, makes a method a request
  Json id;
  std::string method;
  Json params;
  Json result;
  std::optional<ResponseError> error;
  bool tooDeep = false;  // only the envelope was read: id (when usable) and method
};

// A request waiting for its reply. Whoever takes it out of the pending map (the reply, the
// deadline, Cancel, the end of the connection) calls onReply, so it is called once.
struct Waiting {
  ReplyFunc onReply;
  Conn::Clock::time_point deadline;
};

constexpr auto never = Conn::Clock::time_point::max();

Error unreadable(const std::string& why) { return Errorf("jsonrpc: unreadable message: {}", why); }

Result<ResponseError> decodeError(const Json& j) {
  if (!j.is_object()) return Fail(unreadable("\"error\" is not an object"));
  ResponseError e;
  // A missing or null code leaves 0, and a missing or null message leaves the empty string.
  if (auto it = j.find("code"); it != j.end() && !it->is_null()) {
    // Integers above INT64_MAX are held as unsigned and would turn negative in the conversion
    // below: 9223372036854775808 is refused, 9223372036854775807 is kept.
    if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX)) {
      return Fail(unreadable("the error's \"code\" is not an integer"));
    }
    e.Code = it->get<std::int64_t>();
  }
  if (auto it = j.find("message"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) return Fail(unreadable("the error's \"message\" is not a string"));
    e.Message = it->get<std::string>();
  }
  // A null "data" is kept as a present null, so it stays distinct from a missing one.
  if (auto it = j.find("data"); it != j.end()) e.Data = *it;
  return e;
}

Result<Message> decodeMessage(const std::string& bytes) {
  // Peers are expected to send UTF-8; stray bytes become U+FFFD rather than ending the
  // connection.
  std::string sanitized;
  std::string_view text = bytes;
  if (!unicode::IsValidUTF8(bytes)) text = sanitized = unicode::Sanitize(bytes);
  if (NestedDeeperThan(text, MaxNestingDepth)) {
    auto envelope = ReadEnvelope(text);
    if (!envelope) return Fail(unreadable(envelope.error().Message()));
    Message m;
    m.tooDeep = true;
    m.hasId = envelope->hasId;
    m.id = std::move(envelope->id);
    m.method = std::move(envelope->method);
    return m;
  }
  auto parsed = ParseJson(text);
  if (!parsed) return Fail(unreadable(parsed.error().Message()));
  Json& j = *parsed;
  Message m;
  if (j.is_null()) return m;
  if (!j.is_object()) return Fail(unreadable("not a JSON object"));
  for (const char* name : {"jsonrpc", "method"}) {
    if (auto it = j.find(name); it != j.end() && !it->is_null() && !it->is_string()) {
      return Fail(unreadable(fmt::format("\"{}\" is not a string", name)));
    }
  }
  if (auto it = j.find("method"); it != j.end() && it->is_string()) m.method = it->get<std::string>();
  if (auto it = j.find("id"); it != j.end()) {
    m.hasId = true;
    m.id = std::move(*it);
  }
  if (auto it = j.find("params"); it != j.end()) m.params = std::move(*it);
  if (auto it = j.find("result"); it != j.end()) m.result = std::move(*it);
  if (auto it = j.find("error"); it != j.end() && !it->is_null()) {
    auto e = decodeError(*it);
    if (!e) return Fail(e.error());
    m.error = std::move(*e);
  }
  return m;
}

// Writes a message with its members in the fixed order jsonrpc, id, method, params, result,
// error, leaving out those not given.
std::string encodeMessage(const Json* id, std::string_view method, const std::optional<Json>* params,
                          const Json* result, const ResponseError* error) {
  std::string out = R"({"jsonrpc":"2.0")";
  if (id) out += ",\"id\":" + DumpJson(*id);
  if (!method.empty()) out += ",\"method\":" + DumpJson(Json(method));
  // An optional that holds JSON null is still written, as "params":null; only nullopt omits the
  // member.
  if (params && params->has_value()) out += ",\"params\":" + DumpJson(**params);
  if (result) out += ",\"result\":" + DumpJson(*result);
  if (error) out += ",\"error\":" + DumpJson(error->ToJson());
  out += '}';
  return out;
}

}  // namespace

struct Conn::State {
  std::shared_ptr<Stream> stream;
  std::unique_ptr<Framer> framer;
  // Bound to *stream during construction, so stream must stay declared before it.
  BufferedReader reader;
  NotificationFunc onNotify;
  RequestFunc onRequest;

  std::mutex writeMu;  // taken before mu
  std::mutex mu;       // guards nextID, pending, deadlines and closed
  std::int64_t nextID = 0;
  std::unordered_map<std::int64_t, Waiting> pending;
  std::set<std::pair<Clock::time_point, std::int64_t>> deadlines;  // of the pending requests that have one
  std::condition_variable_any deadlineChanged;
  bool closed = false;

  State(std::shared_ptr<Stream> s, std::unique_ptr<Framer> f, NotificationFunc n, RequestFunc r)
      : stream(std::move(s)), framer(std::move(f)), reader(*stream), onNotify(std::move(n)),
        onRequest(std::move(r)) {}

  bool isClosed() {
    std::lock_guard lock(mu);
    return closed;
  }

  // writeMu is held for the whole framed message, so messages from different threads cannot
  // interleave. The closed check comes after the wait for writeMu, which catches a Close that
  // happened meanwhile.
  Result<void> write(const std::string& bytes) {
    std::lock_guard writing(writeMu);
    if (isClosed()) return Fail(ErrClosed);
    return framer->WriteMessage(*stream, bytes);
  }

  // Takes the request out of the pending map (under mu); its callback, or nothing when it no
  // longer waits.
  ReplyFunc take(std::int64_t id) {
    auto it = pending.find(id);
    if (it == pending.end()) return nullptr;
    ReplyFunc onReply = std::move(it->second.onReply);
    if (it->second.deadline != never) deadlines.erase({it->second.deadline, id});
    pending.erase(it);
    return onReply;
  }

  ReplyFunc taken(std::int64_t id) {
    std::lock_guard lock(mu);
    return take(id);
  }

  void failPending() {
    std::unordered_map<std::int64_t, Waiting> waiting;
    {
      std::lock_guard lock(mu);
      closed = true;
      waiting.swap(pending);
      deadlines.clear();
    }
    for (auto& [id, w] : waiting) w.onReply(Fail(ErrClosed));
  }

  void deliver(Message reply) {
    if (!reply.id.is_number_integer()) return;
    if (reply.id.is_number_unsigned() && reply.id.get<std::uint64_t>() > INT64_MAX) return;
    ReplyFunc onReply = taken(reply.id.get<std::int64_t>());
    if (!onReply) return;
    if (reply.tooDeep) {
      onReply(Fail(ErrTooDeep));
    } else if (reply.error) {
      onReply(Fail(reply.error->ToError()));
    } else {
      onReply(std::move(reply.result));
    }
  }

  // The deadline thread: ends each request whose deadline has passed.
  void expire(std::stop_token stop) {
    std::unique_lock lock(mu);
    while (!stop.stop_requested()) {
      if (deadlines.empty()) {
        deadlineChanged.wait(lock, stop, [this] { return !deadlines.empty(); });
        continue;
      }
      auto next = deadlines.begin()->first;
      if (Clock::now() < next) {
        deadlineChanged.wait_until(lock, stop, next, [&] { return deadlines.empty() || deadlines.begin()->first < next; });
        continue;
      }
      std::vector<ReplyFunc> expired;
      auto now = Clock::now();
      while (!deadlines.empty() && deadlines.begin()->first <= now) expired.push_back(take(deadlines.begin()->second));
      lock.unlock();
      for (auto& onReply : expired) onReply(Fail(ErrDeadlineExceeded));
      lock.lock();
    }
  }

  void dispatch(Message m, const std::shared_ptr<State>& self);
};

// The state shared by the copies of one Request: where to write, the peer's id returned unchanged,
// and the once-only flag.
struct Request::Answer {
  std::shared_ptr<Conn::State> conn;
  Json id;
  std::atomic<bool> sent{false};
};

void Request::Reply(const Result<Json>& outcome) const {
  // exchange sets the flag and tells whether it was already set, so of two threads replying
  // together exactly one goes on. A default-made Request has no answer_ and sends nothing.
  if (!answer_ || answer_->sent.exchange(true)) return;
  std::string bytes;
  if (outcome) {
    bytes = encodeMessage(&answer_->id, {}, nullptr, &*outcome, nullptr);
  } else {
    const ResponseError* given = AsResponseError(outcome.error());
    ResponseError error = given ? *given : ResponseError{CodeInternalError, outcome.error().Message(), {}};
    bytes = encodeMessage(&answer_->id, {}, nullptr, nullptr, &error);
  }
  // A reply that cannot be written has nobody left to hear about it.
  (void)answer_->conn->write(bytes);
}

void Conn::State::dispatch(Message m, const std::shared_ptr<State>& self) {
  if (m.tooDeep) {
    // Refused as the protocol says: a reply ends its call with the error, a request is
    // answered with it (with a null id when its own id could not be kept), and a notification
    // has nobody to tell.
    if (m.method.empty()) {
      deliver(std::move(m));
    } else if (m.hasId) {
      ResponseError refused{CodeInvalidRequest, ErrTooDeep.Message(), {}};
      (void)write(encodeMessage(&m.id, {}, nullptr, nullptr, &refused));
    }
    return;
  }
  if (m.method.empty()) {
    deliver(std::move(m));
    return;
  }
  if (!m.hasId) {
    if (onNotify) onNotify(m.method, m.params);
    return;
  }
  Request request;
  request.Method = std::move(m.method);
  request.Params = std::move(m.params);
  request.answer_ = std::make_shared<Request::Answer>();
  request.answer_->conn = self;
  request.answer_->id = std::move(m.id);
  if (onRequest) {
    onRequest(std::move(request));
  } else {
    request.Reply(Fail(ResponseError{CodeMethodNotFound, request.Method, {}}.ToError()));
  }
}

Conn::Conn(std::shared_ptr<Stream> stream, std::unique_ptr<Framer> framer, NotificationFunc onNotify,
           RequestFunc onRequest)
    : state_(std::make_shared<State>(std::move(stream), std::move(framer), std::move(onNotify),
                                     std::move(onRequest))),
      deadlines_(StartThread([state = state_.get()](std::stop_token stop) { state->expire(stop); })) {}

Conn::~Conn() = default;

Error UnreadableResult(std::string_view why) { return Errorf("jsonrpc: unreadable result: {}", why); }

Result<void> Conn::Run() {
  Result<void> outcome;
  for (;;) {
    auto bytes = state_->framer->ReadMessage(state_->reader);
    if (!bytes) {
      // Close makes the pending read fail, so an error seen once closed is set counts as a normal
      // end.
      if (!Is(bytes.error(), ErrEOF) && !state_->isClosed()) outcome = Fail(bytes.error());
      break;
    }
    auto message = decodeMessage(*bytes);
    if (!message) {
      outcome = Fail(message.error());
      break;
    }
    // Handlers run on this thread. One that waits in Call on this same connection stops the loop
    // that would read its reply.
    state_->dispatch(std::move(*message), state_);
  }
  state_->failPending();
  return outcome;
}

Result<std::int64_t> Conn::CallAsync(std::string_view method, const std::optional<Json>& params,
                                     Clock::time_point deadline, ReplyFunc onReply) {
  std::int64_t id;
  {
    std::lock_guard lock(state_->mu);
    if (state_->closed) return Fail(ErrClosed);
    id = ++state_->nextID;
    // Registered before it is written, so that no reply can come for an id nobody waits on.
    state_->pending.emplace(id, Waiting{std::move(onReply), deadline});
    if (deadline != never) state_->deadlines.emplace(deadline, id);
  }
  if (deadline != never) state_->deadlineChanged.notify_all();
  Json idValue = id;
  if (auto sent = state_->write(encodeMessage(&idValue, method, &params, nullptr, nullptr)); !sent) {
    // Unless the end of the connection got there first and has told the caller already.
    if (state_->taken(id)) return Fail(sent.error());
  }
  return id;
}

bool Conn::Cancel(std::int64_t id) {
  ReplyFunc onReply = state_->taken(id);
  if (!onReply) return false;
  onReply(Fail(ErrCanceled));
  return true;
}

Result<Json> Conn::Call(const Context& ctx, std::string_view method, const std::optional<Json>& params) {
  if (auto done = ctx.Err()) return Fail(*done);
  struct Outcome {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Result<Json>> value;
    bool cancelled = false;  // the caller's context was cancelled
  };
  auto outcome = std::make_shared<Outcome>();
  auto id = CallAsync(method, params, never, [outcome](Result<Json> got) {
    std::lock_guard lock(outcome->mu);
    outcome->value = std::move(got);
    outcome->cv.notify_all();
  });
  if (!id) return Fail(id.error());

  auto subscription = ctx.OnCancel([outcome] {
    std::lock_guard lock(outcome->mu);
    outcome->cancelled = true;
    outcome->cv.notify_all();
  });
  {
    std::unique_lock lock(outcome->mu);
    auto finished = [&] { return outcome->value || outcome->cancelled; };
    if (auto deadline = ctx.Deadline()) {
      outcome->cv.wait_until(lock, *deadline, finished);
    } else {
      outcome->cv.wait(lock, finished);
    }
  }
  ctx.Unsubscribe(subscription);
  // Given up: the reply, should one be on its way, is dropped, and the callback has run (or
  // is about to, with what came in the meantime).
  Cancel(*id);
  std::unique_lock lock(outcome->mu);
  outcome->cv.wait(lock, [&] { return outcome->value.has_value(); });
  if (!*outcome->value && Is(outcome->value->error(), ErrCanceled)) return Fail(ctx.Err().value_or(ErrCanceled));
  return std::move(*outcome->value);
}

Result<void> Conn::Notify(std::string_view method, const std::optional<Json>& params) {
  return state_->write(encodeMessage(nullptr, method, &params, nullptr, nullptr));
}

// writeMu is not taken here: a writer blocked on a full pipe holds it, and closing the stream is
// what releases that writer.
Result<void> Conn::Close() {
  {
    std::lock_guard lock(state_->mu);
    if (state_->closed) return {};
    state_->closed = true;
  }
  return state_->stream->Close();
}

}  // namespace zg::jsonrpc
