#pragma once
// The byte stream a connection talks over, and its usual form: the two pipes to a child
// process.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/error.hpp"
#include "platform/process.hpp"

namespace zg::jsonrpc {

// What a read or write of a closed stream gives.
extern const Error ErrStreamClosed;  // "stream closed"

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads at most size bytes; 0 means the peer ended the stream.
  virtual Result<std::size_t> Read(char* data, std::size_t size) = 0;
  // Writes all of data.
  virtual Result<void> Write(std::string_view data) = 0;
  // Ends the stream. Reads and writes blocked in other threads give ErrStreamClosed.
  virtual Result<void> Close() = 0;
};

// Reads from one descriptor and writes to another (a child's standard output and input).
// Close interrupts reads and writes that wait on the peer, which plain close(2) on Linux does
// not, so a peer that stops reading or never writes cannot hold a thread for ever.
class PipeStream final : public Stream {
 public:
  // Either descriptor may be empty (a stream only read or only written). Writing to a peer
  // that has gone gives an error, never SIGPIPE: the first PipeStream of the process sets
  // SIGPIPE to be ignored when it still has its default action.
  static Result<std::shared_ptr<PipeStream>> New(UniqueFd readFrom, UniqueFd writeTo);

  Result<std::size_t> Read(char* data, std::size_t size) override;
  Result<void> Write(std::string_view data) override;
  // Closes the writing descriptor, then the reading one, once no other thread uses them;
  // gives the first error. A second Close gives nothing.
  Result<void> Close() override;

  PipeStream(UniqueFd readFrom, UniqueFd writeTo, UniqueFd wake);

 private:
  // Marks one more user of the descriptors; false once closed.
  bool enter();
  void leave();
  // Waits until fd is ready for events or the stream is closed; false when closed.
  Result<bool> await(int fd, short events);

  UniqueFd in_, out_;
  UniqueFd wake_;  // an eventfd that Close makes readable

  std::mutex mu_;
  std::condition_variable idle_;
  bool closed_ = false;
  int users_ = 0;
};

}  // namespace zg::jsonrpc
