/*
 * Matches outgoing JSON-RPC requests to their replies and routes what the peer sends. Call enters
 * a numbered slot in the pending table, writes the request and sleeps on the slot. Run, on the
 * reading thread, decodes each framed message and dispatches it: a reply wakes its slot, while a
 * notification or request goes to a handler. A Request holds the shared State, so its answer can
 * be written after the handler has returned. When reading ends, the closed flag is set and the
 * slots still waiting are failed.
 */
#include "jsonrpc/conn.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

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
};

// Where a call waits for its reply: at most one reply is ever put here, so delivering never
// blocks the reading thread.
struct Slot {
  // Guards the fields below. It is separate from State::mu, so waking one caller does not hold up
  // the pending table.
  std::mutex mu;
  std::condition_variable cv;
  std::optional<Message> reply;
  bool closed = false;     // the connection ended without a reply
  bool cancelled = false;  // the caller's context was cancelled
};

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
  auto parsed = unicode::IsValidUTF8(bytes) ? ParseJson(bytes) : ParseJson(unicode::Sanitize(bytes));
  if (!parsed) return Fail(unreadable(parsed.error().Message()));
  Json& j = *parsed;
  Message m;
  // A bare null decodes to an empty message, which dispatch takes for a reply and deliver drops
  // because its id is null.
  if (j.is_null()) return m;
  if (!j.is_object()) return Fail(unreadable("not a JSON object"));
  // Only the type is checked here; a message without "jsonrpc", or with a null one, still decodes.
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
  // A null "error" counts as none, so a reply carrying both a result and "error":null succeeds.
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
  std::mutex mu;       // guards nextID, pending and closed
  std::int64_t nextID = 0;
  std::unordered_map<std::int64_t, std::shared_ptr<Slot>> pending;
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

  void forget(std::int64_t id) {
    std::lock_guard lock(mu);
    pending.erase(id);
  }

  // Setting closed and emptying pending under one lock leaves no gap: a Call either registered
  // earlier and is woken here, or sees closed and fails at once.
  void failPending() {
    std::unordered_map<std::int64_t, std::shared_ptr<Slot>> waiting;
    {
      std::lock_guard lock(mu);
      closed = true;
      waiting.swap(pending);
    }
    for (auto& [id, slot] : waiting) {
      std::lock_guard lock(slot->mu);
      slot->closed = true;
      slot->cv.notify_all();
    }
  }

  void deliver(Message reply) {
    // Ids sent from here are integers, so a reply with the id "1" or 1.5 belongs to no call.
    if (!reply.id.is_number_integer()) return;
    if (reply.id.is_number_unsigned() && reply.id.get<std::uint64_t>() > INT64_MAX) return;
    std::shared_ptr<Slot> slot;
    {
      std::lock_guard lock(mu);
      auto it = pending.find(reply.id.get<std::int64_t>());
      if (it == pending.end()) return;
      slot = std::move(it->second);
      // Erasing the entry on the first match means a second reply with the same id finds nothing.
      pending.erase(it);
    }
    std::lock_guard lock(slot->mu);
    slot->reply = std::move(reply);
    slot->cv.notify_all();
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
  // Without a method the message can only be a reply; an empty method string is treated the same
  // way.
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
  // The id is moved as it came, whatever its JSON type, since the peer needs the same value back.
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
                                     std::move(onRequest))) {}

Conn::~Conn() = default;

Error Conn::unreadableResult(const char* why) { return Errorf("jsonrpc: unreadable result: {}", why); }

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

Result<Json> Conn::Call(const Context& ctx, std::string_view method, const std::optional<Json>& params) {
  auto slot = std::make_shared<Slot>();
  std::int64_t id;
  {
    // The slot is registered before the request is written, because the reply may arrive before
    // write returns. Ids start at 1, as nextID is incremented first.
    std::lock_guard lock(state_->mu);
    if (state_->closed) return Fail(ErrClosed);
    id = ++state_->nextID;
    state_->pending.emplace(id, slot);
  }
  // A context that is already done sends nothing, though its id is used up and the next call gets
  // the following number.
  if (auto done = ctx.Err()) {
    state_->forget(id);
    return Fail(*done);
  }
  Json idValue = id;
  if (auto sent = state_->write(encodeMessage(&idValue, method, &params, nullptr, nullptr)); !sent) {
    state_->forget(id);
    return Fail(sent.error());
  }

  // The callback holds its own reference to the slot, so it does not depend on this stack frame.
  auto subscription = ctx.OnCancel([slot] {
    std::lock_guard lock(slot->mu);
    slot->cancelled = true;
    slot->cv.notify_all();
  });
  std::optional<Message> reply;
  bool closed = false;
  {
    std::unique_lock lock(slot->mu);
    auto finished = [&] { return slot->reply || slot->closed || slot->cancelled; };
    if (auto deadline = ctx.Deadline()) {
      // The predicate is checked before sleeping, so a reply delivered before this point is not
      // missed.
      slot->cv.wait_until(lock, *deadline, finished);
    } else {
      slot->cv.wait(lock, finished);
    }
    reply = std::move(slot->reply);
    closed = slot->closed;
  }
  ctx.Unsubscribe(subscription);
  // After a timeout or cancellation the entry is still in pending and must go, or it would stay
  // until the connection ends. After a reply it is already gone and this does nothing.
  state_->forget(id);

  // A reply wins over closing or cancellation that came in the same moment.
  if (reply) {
    if (reply->error) return Fail(reply->error->ToError());
    return std::move(reply->result);
  }
  if (closed) return Fail(ErrClosed);
  return Fail(ctx.Err().value_or(ErrCanceled));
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
