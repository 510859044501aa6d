#pragma once
// A stream that copies the traffic passing through it to a trace file, one timestamped line per
// message: "12:03:04.005 <- {...}" for what the agent sent, "-> " for what it was sent.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "jsonrpc/stream.hpp"
#include "platform/process.hpp"

namespace zg::acp {

// The environment variable naming the trace file.
inline constexpr const char* TraceEnvVar = "ZARVO_ACP_TRACE";

class Tracer final : public jsonrpc::Stream {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // The stream wrapped by a tracer appending to the file named by ZARVO_ACP_TRACE, or the
  // stream itself when the variable is empty or the file cannot be opened.
  static std::shared_ptr<jsonrpc::Stream> Wrap(std::shared_ptr<jsonrpc::Stream> stream);
  // The stream wrapped by a tracer appending to path (created 0644), or the stream itself when
  // the file cannot be opened.
  static std::shared_ptr<jsonrpc::Stream> WrapTo(std::shared_ptr<jsonrpc::Stream> stream, const std::string& path,
                                                 Clock clock = std::chrono::system_clock::now);

  Tracer(std::shared_ptr<jsonrpc::Stream> stream, UniqueFd file, Clock clock);

  Result<std::size_t> Read(char* data, std::size_t size) override;
  Result<void> Write(std::string_view data) override;
  // Closes the wrapped stream, then writes what is left of a line in either direction and
  // closes the file. Gives the wrapped stream's result.
  Result<void> Close() override;

 private:
  enum Direction { fromAgent = 0, toAgent = 1 };
  // Adds bytes moved in one direction and writes every line they complete.
  void record(Direction direction, std::string_view bytes);
  void writeLine(Direction direction, std::string_view text);

  std::shared_ptr<jsonrpc::Stream> stream_;
  Clock clock_;
  std::mutex mu_;  // guards file_ and partial_
  UniqueFd file_;
  std::string partial_[2];
};

}  // namespace zg::acp
