/*
 * Passes reads and writes through to the wrapped stream and appends a copy of the bytes to the
 * trace file. Each direction has its own buffer, where bytes wait until a newline completes a
 * line, so a message split over several calls is still written as one. The mutex is taken only
 * after the wrapped stream's call returns, so a Read waiting for data does not hold up the tracing
 * of a Write.
 */
#include "acp/tracer.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/files.hpp"

namespace zg::acp {

std::shared_ptr<jsonrpc::Stream> Tracer::Wrap(std::shared_ptr<jsonrpc::Stream> stream) {
  std::string path = GetEnv(TraceEnvVar);
  if (path.empty()) return stream;
  return WrapTo(std::move(stream), path);
}

std::shared_ptr<jsonrpc::Stream> Tracer::WrapTo(std::shared_ptr<jsonrpc::Stream> stream, const std::string& path,
                                                Clock clock) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!file) return stream;
  return std::make_shared<Tracer>(std::move(stream), std::move(file), std::move(clock));
}

Tracer::Tracer(std::shared_ptr<jsonrpc::Stream> stream, UniqueFd file, Clock clock)
    : stream_(std::move(stream)), clock_(std::move(clock)), file_(std::move(file)) {}

Result<std::size_t> Tracer::Read(char* data, std::size_t size) {
  auto n = stream_->Read(data, size);
  if (n && *n > 0) record(fromAgent, std::string_view(data, *n));
  return n;
}

Result<void> Tracer::Write(std::string_view data) {
  auto written = stream_->Write(data);
  // A stream's Write moves everything or fails; what a failed write moved is not known.
  if (written) record(toAgent, data);
  return written;
}

Result<void> Tracer::Close() {
  auto closed = stream_->Close();
  std::lock_guard lock(mu_);
  if (file_) {
    for (Direction d : {fromAgent, toAgent}) {
      if (!partial_[d].empty()) writeLine(d, partial_[d]);
      partial_[d].clear();
    }
    (void)file_.Close();
  }
  return closed;
}

void Tracer::record(Direction direction, std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (!file_) return;
  std::string& partial = partial_[direction];
  // The bytes kept from earlier calls hold no newline, or they would have been written, so the
  // search starts at the new ones.
  std::size_t scanned = partial.size();
  partial.append(bytes);
  std::size_t start = 0;
  // With "ab" kept and "c\nd\ne" added, this writes "abc" and "d" and leaves start at 6, so the
  // erase below keeps "e".
  for (std::size_t nl; (nl = partial.find('\n', scanned)) != std::string::npos; scanned = start = nl + 1) {
    writeLine(direction, std::string_view(partial).substr(start, nl - start));
  }
  partial.erase(0, start);
}

void Tracer::writeLine(Direction direction, std::string_view text) {
  auto now = clock_();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The remainder of a negative count is negative in C++, so a clock at -1 ms gives -1 here and
  // then 999.
  if (millis < 0) millis += 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  std::string line = fmt::format("{:02}:{:02}:{:02}.{:03} {}", local.tm_hour, local.tm_min, local.tm_sec, millis,
                                 direction == fromAgent ? "<- " : "-> ");
  line.append(text);
  line += '\n';
  // Trace failures never disturb the session.
  for (std::string_view rest = line; !rest.empty();) {
    ssize_t n = ::write(file_.Get(), rest.data(), rest.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    // A write may take only part of the line; the loop goes on with the rest.
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zg::acp
