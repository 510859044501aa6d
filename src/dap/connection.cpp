#include "dap/connection.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "jsonrpc/buffered_reader.hpp"
#include "lsp/framing.hpp"

namespace zg::dap {

const Error ErrAdapterEnded = Error::Identity("dap: the adapter ended the session");

namespace {

// An output event that carries nothing but its text and category, which may be joined to the
// one before it.
bool plainOutput(const Message& m) {
  if (!m.IsEvent("output") || !m.Body.is_object()) return false;
  auto output = m.Body.find("output");
  if (output == m.Body.end() || !output->is_string()) return false;
  for (const auto& [key, value] : m.Body.items()) {
    if (key != "output" && key != "category") return false;
  }
  return true;
}

std::string categoryOf(const Message& m) { return m.Body.value("category", std::string("console")); }

// Keeps the last limit bytes of text, from the start of a line where one starts in them.
void keepTail(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t cut = text.size() - limit;
  if (std::size_t newline = text.find('\n', cut); newline != std::string::npos) cut = newline + 1;
  text.erase(0, cut);
}

}  // namespace

struct Connection::Shared {
  std::shared_ptr<jsonrpc::Stream> stream;
  PostFunc post;
  Handlers handlers;  // used on the owner's thread only

  std::mutex mu;
  std::condition_variable room;    // the inbox has room, or the connection closed
  std::condition_variable queued;  // the outbox has something, or the connection closed
  std::deque<Message> inbox;
  std::optional<Error> ended;
  bool endDelivered = false;
  bool drainPosted = false;
  bool closed = false;
  std::deque<std::string> outbox;
  std::int64_t nextSeq = 0;

  std::jthread reader, writer;

  // Posts a drain unless one is on its way. Called with mu held; the post itself happens after.
  bool wantDrain() { return !std::exchange(drainPosted, true); }

  void postDrain(const std::shared_ptr<Shared>& self) {
    post([weak = std::weak_ptr<Shared>(self)] {
      if (auto shared = weak.lock()) shared->drain();
    });
  }

  void end(const std::shared_ptr<Shared>& self, Error why) {
    bool post;
    {
      std::lock_guard lock(mu);
      if (ended || closed) return;
      ended = std::move(why);
      post = wantDrain();
    }
    queued.notify_all();
    if (post) postDrain(self);
  }

  // Hands the waiting messages, and then the end, to the handlers.
  void drain() {
    std::deque<Message> batch;
    std::optional<Error> end;
    {
      std::lock_guard lock(mu);
      drainPosted = false;
      batch.swap(inbox);
      if (ended && !endDelivered) {
        endDelivered = true;
        end = ended;
      }
    }
    room.notify_all();
    // Copies: a handler may close the connection, which empties the handlers.
    Handlers h = handlers;
    for (Message& m : batch) {
      if (isClosed()) return;
      if (h.OnMessage) h.OnMessage(std::move(m));
    }
    if (end && !isClosed() && h.OnEnd) h.OnEnd(*end);
  }

  bool isClosed() {
    std::lock_guard lock(mu);
    return closed;
  }

  // Queues a message from the adapter, joining plain output to plain output of its category.
  // False once the connection is closed.
  bool deliver(const std::shared_ptr<Shared>& self, Message m) {
    bool post;
    {
      std::unique_lock lock(mu);
      if (closed || ended) return false;
      if (plainOutput(m) && !inbox.empty() && plainOutput(inbox.back()) &&
          categoryOf(inbox.back()) == categoryOf(m)) {
        std::string& text = inbox.back().Body["output"].get_ref<std::string&>();
        text += m.Body["output"].get_ref<const std::string&>();
        keepTail(text, MaxJoinedOutput);
        return true;
      }
      room.wait(lock, [&] { return closed || ended || inbox.size() < MaxInbox; });
      if (closed || ended) return false;
      if (plainOutput(m)) keepTail(m.Body["output"].get_ref<std::string&>(), MaxJoinedOutput);
      inbox.push_back(std::move(m));
      post = wantDrain();
    }
    if (post) postDrain(self);
    return true;
  }

  void read(const std::shared_ptr<Shared>& self) {
    lsp::Framing framing;
    jsonrpc::BufferedReader reader(*stream);
    for (;;) {
      auto bytes = framing.ReadMessage(reader);
      if (!bytes) {
        if (Is(bytes.error(), jsonrpc::ErrEOF)) return end(self, ErrAdapterEnded);
        return end(self, Wrapf(bytes.error(), "dap: reading from the adapter"));
      }
      auto message = DecodeMessage(*bytes);
      if (!message) return end(self, message.error());
      if (!deliver(self, std::move(*message))) return;
    }
  }

  void write(const std::shared_ptr<Shared>& self) {
    lsp::Framing framing;
    for (;;) {
      std::string bytes;
      {
        std::unique_lock lock(mu);
        queued.wait(lock, [&] { return closed || ended || !outbox.empty(); });
        if (closed || ended) return;
        bytes = std::move(outbox.front());
        outbox.pop_front();
      }
      if (auto written = framing.WriteMessage(*stream, bytes); !written) {
        return end(self, Wrapf(written.error(), "dap: writing to the adapter"));
      }
    }
  }

  std::int64_t send(std::function<std::string(std::int64_t seq)> encode) {
    std::int64_t seq;
    {
      std::lock_guard lock(mu);
      seq = ++nextSeq;
      if (closed || ended) return seq;
      outbox.push_back(encode(seq));
    }
    queued.notify_one();
    return seq;
  }
};

Connection::Connection(std::shared_ptr<jsonrpc::Stream> stream, PostFunc post, Handlers handlers)
    : shared_(std::make_shared<Shared>()) {
  shared_->stream = std::move(stream);
  shared_->post = std::move(post);
  shared_->handlers = std::move(handlers);
  // The threads hold the state, not the connection: they are joined before it goes.
  shared_->reader = std::jthread([s = shared_.get(), self = std::weak_ptr(shared_)] {
    if (auto shared = self.lock()) s->read(shared);
  });
  shared_->writer = std::jthread([s = shared_.get(), self = std::weak_ptr(shared_)] {
    if (auto shared = self.lock()) s->write(shared);
  });
}

Connection::~Connection() {
  Close();
  if (shared_->reader.joinable()) shared_->reader.join();
  if (shared_->writer.joinable()) shared_->writer.join();
}

std::int64_t Connection::Request(std::string_view command, const Json& arguments) {
  return shared_->send([&](std::int64_t seq) { return EncodeRequest(seq, command, arguments); });
}

void Connection::Respond(const Message& request, bool success, const Json& body, std::string_view message) {
  (void)shared_->send([&](std::int64_t seq) { return EncodeResponse(seq, request, success, body, message); });
}

void Connection::Close() {
  {
    std::lock_guard lock(shared_->mu);
    if (shared_->closed) return;
    shared_->closed = true;
    shared_->outbox.clear();
  }
  shared_->handlers = {};
  shared_->room.notify_all();
  shared_->queued.notify_all();
  (void)shared_->stream->Close();
}

}  // namespace zg::dap
