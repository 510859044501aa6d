/*
 * Runs an agent as a child process and collects its standard error on a thread, while messages
 * travel over the other two pipes. startProcess launches the child, wraps its pipes and hands them
 * to the constructor, which starts drain on the thread. logMu_ guards log_ and logEnded_, which
 * that thread writes and Log and AwaitLog read. Stop ends the program; the destructor calls it,
 * then closes the error pipe and joins the thread.
 */
#include "acp/process.hpp"

#include <signal.h>

#include "jsonrpc/buffered_reader.hpp"
#include "platform/thread.hpp"

namespace zg::acp {

namespace {

constexpr std::size_t logReadBuffer = 64 << 10;

void dropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

Process::Process(zg::Process child, std::shared_ptr<jsonrpc::PipeStream> stream,
                 std::shared_ptr<jsonrpc::PipeStream> errors, LogFunc onLog)
    : child_(std::move(child)), stream_(std::move(stream)), errors_(std::move(errors)) {
  drainer_ = StartThread([this, onLog = std::move(onLog)] {
    drain(onLog);
    {
      std::lock_guard lock(logMu_);
      logEnded_ = true;
    }
    logEndedCv_.notify_all();
  });
}

Process::~Process() {
  (void)Stop();
  // A grandchild of the agent may still hold standard error open; closing our end ends the
  // collecting thread regardless.
  (void)errors_->Close();
  if (drainer_.joinable()) drainer_.join();
}

void Process::drain(const LogFunc& onLog) {
  jsonrpc::BufferedReader reader(*errors_, logReadBuffer);
  for (;;) {
    std::string line;
    // The extra byte is room for the newline, which arrives with the line and is popped below.
    auto read = reader.ReadUntil('\n', line, MaxLogLineBytes + 1);
    bool more = true;
    if (read) {
      line.pop_back();
    } else if (Is(read.error(), jsonrpc::ErrTooLong)) {
      // The line is kept cut; the rest of it is skipped.
      line.resize(MaxLogLineBytes);
      // ErrTooLong here means the newline is still ahead, so skipping goes on; another error ends
      // collecting once the cut line is logged.
      for (;;) {
        std::string rest;
        auto skipped = reader.ReadUntil('\n', rest, logReadBuffer);
        if (skipped) break;
        if (!Is(skipped.error(), jsonrpc::ErrTooLong)) {
          more = false;
          break;
        }
      }
    } else {
      more = false;
      // Text before the end of the stream counts as a last line even without a newline.
      if (!Is(read.error(), jsonrpc::ErrEOF) || line.empty()) return;
    }
    dropCarriageReturn(line);
    {
      std::lock_guard lock(logMu_);
      log_.push_back(line);
      if (log_.size() > MaxLogLines) log_.pop_front();
    }
    // Called without logMu_ held, so the callback may itself call Log.
    if (onLog) onLog(line);
    if (!more) return;
  }
}

Result<void> Process::Stop() {
  auto closed = stream_->Close();
  // The group reaches helpers the agent started; signalling a group that is gone does nothing.
  (void)child_.KillGroup(SIGKILL);
  (void)child_.Wait();
  return closed;
}

std::vector<std::string> Process::Log() const {
  std::lock_guard lock(logMu_);
  return {log_.begin(), log_.end()};
}

bool Process::AwaitLog(std::chrono::milliseconds bound) const {
  std::unique_lock lock(logMu_);
  return logEndedCv_.wait_for(lock, bound, [this] { return logEnded_; });
}

Result<std::unique_ptr<Process>> startProcess(const std::string& projectDir, LogFunc onLog, const Agent& agent) {
  zg::Command command;
  command.Program = agent.Command;
  command.Args = agent.Args;
  command.Dir = WorkingDir(projectDir, agent);
  command.Env = agent.Env;
  command.Stdin = Stdio::Pipe;
  command.Stdout = Stdio::Pipe;
  command.Stderr = Stdio::Pipe;
  // Stop kills by group, so the agent needs one of its own.
  command.Group = ProcessGroup::NewGroup;
  auto child = zg::Process::Start(command);
  if (!child) return Fail(Wrapf(child.error(), "acp: starting {}", agent.CommandLine()));
  auto stream = jsonrpc::PipeStream::New(std::move(child->Stdout()), std::move(child->Stdin()));
  if (!stream) return Fail(Wrapf(stream.error(), "acp: connecting to {}", agent.Command));
  auto errors = jsonrpc::PipeStream::New(std::move(child->Stderr()), UniqueFd());
  if (!errors) return Fail(Wrapf(errors.error(), "acp: connecting to {}", agent.Command));
  // The constructor is private, which rules out make_unique.
  return std::unique_ptr<Process>(new Process(std::move(*child), std::move(*stream), std::move(*errors), std::move(onLog)));
}

}  // namespace zg::acp
