#pragma once
// The byte stream to a debug adapter, cut into messages: a reading thread decodes what the
// adapter sends and hands it to the owner's thread through `post`; a writing thread sends what
// the owner queued, so the owner never waits for the adapter, however slowly it reads.
//
// Delivery is batched: however many messages arrive, at most one task is posted until it has
// run. Output events that follow one another are joined into one (keeping the last
// MaxJoinedOutput bytes), so an adapter that floods output costs the owner one step per batch
// and bounded memory. A reader that finds MaxInbox messages waiting pauses until the owner has
// taken them; it never drops one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "dap/message.hpp"
#include "jsonrpc/stream.hpp"
#include "platform/error.hpp"

namespace zg::dap {

// Runs a task on the owner's thread, after those posted before it. Safe from any thread.
using PostFunc = std::function<void(std::function<void()>)>;

inline constexpr std::size_t MaxInbox = 1024;
inline constexpr std::size_t MaxJoinedOutput = 4 << 20;

// The adapter closed its output: it ended, or crashed.
extern const Error ErrAdapterEnded;  // "dap: the adapter ended the session"

class Connection {
 public:
  struct Handlers {
    // Each message, in arrival order, on the owner's thread.
    std::function<void(Message)> OnMessage;
    // Once, after the last message: why the connection ended. Not called after Close.
    std::function<void(const Error&)> OnEnd;
  };

  // Starts reading and writing at once.
  Connection(std::shared_ptr<jsonrpc::Stream> stream, PostFunc post, Handlers handlers);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  // Closes and waits for both threads. On the owner's thread; no handler runs afterwards.
  ~Connection();

  // Queues a request and gives its sequence number.
  std::int64_t Request(std::string_view command, const Json& arguments);
  // Queues the answer to one of the adapter's requests.
  void Respond(const Message& request, bool success, const Json& body = nullptr, std::string_view message = {});
  // Ends the stream; what is still queued is dropped. Handlers are not called any more.
  void Close();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace zg::dap
