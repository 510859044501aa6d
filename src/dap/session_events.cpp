// What the adapter tells the session: events, and its requests to the editor.
#include "dap/session.hpp"

#include "dap/fields.hpp"

namespace zg::dap {

// Turns what the adapter sends unasked into session state and answers its requests. An event is
// picked by name, and an unknown name changes nothing. A stop sets the state and raises the epoch
// before it asks for threads and stack, so that replies from an earlier stop can be told apart.
// Requests to the editor go to a callback of the owner, which may answer later; a request without
// a matching callback is refused.
void Session::onEvent(const Message& m) {
  const Json& body = m.Body;
  const std::string& e = m.Event;
  if (e == "initialized") {
    configure();
  } else if (e == "stopped") {
    onStopped(body);
  } else if (e == "continued") {
    // After our own continue or step, running() has already been called, so this event finds
    // Running and must not clear everything a second time.
    if (state_ == State::Stopped) running();
  } else if (e == "output") {
    onOutput(body);
  } else if (e == "thread") {
    onThread(body);
  } else if (e == "breakpoint") {
    if (options_.Breakpoints && body.is_object()) {
      options_.Breakpoints->Update(StringIn(body, "reason"), body.value("breakpoint", Json()));
      changed();
    }
  } else if (e == "exited") {
    if (auto code = IntIn(body, "exitCode")) {
      exitCode_ = static_cast<int>(*code);
      console_.AppendLine(Category::Info, fmt::format("The program exited with code {}.", *code));
      changed();
    }
  } else if (e == "terminated") {
    stopping_ = true;
    disconnect();
  } else if (e == "capabilities") {
    if (body.is_object() && body.contains("capabilities") && body["capabilities"].is_object()) {
      capabilities_.update(body["capabilities"]);
      changed();
    }
  } else if (e == "invalidated") {
    // The program has not moved, so the stack is read again without calling OnStopped.
    if (state_ == State::Stopped) fetchStack(false);
  }
}

void Session::onOutput(const Json& body) {
  std::string category = StringIn(body, "category");
  if (category == "telemetry") return;
  console_.Append(CategoryOf(category.empty() ? "console" : category), StringIn(body, "output"));
  changed();
}

void Session::onThread(const Json& body) {
  auto id = IntIn(body, "threadId");
  if (!id) return;
  std::string reason = StringIn(body, "reason");
  // A started thread may already be listed from a "threads" reply, and adding it again would show
  // it twice.
  auto known = std::ranges::find(threads_, *id, &Thread::Id);
  if (reason == "started" && known == threads_.end()) {
    threads_.push_back({*id, fmt::format("Thread {}", *id)});
  } else if (reason == "exited" && known != threads_.end()) {
    threads_.erase(known);
    // Zero means that no thread is selected; fetchStack then sends nothing.
    if (threadId_ == *id) threadId_ = threads_.empty() ? 0 : threads_.front().Id;
  }
  changed();
}

// The epoch and the thread must be set before the fetches, as both are captured in their requests.
// A stop without a thread id keeps the former selection; if there is none, fetchStack returns at
// once and the reply to fetchThreads picks the first thread and fetches its stack.
void Session::onStopped(const Json& body) {
  state_ = State::Stopped;
  ++epoch_;
  stopped_ = {StringIn(body, "reason"), StringIn(body, "description"), StringIn(body, "text"),
              IntIn(body, "threadId").value_or(0)};
  if (stopped_.ThreadId != 0) threadId_ = stopped_.ThreadId;
  fetchThreads();
  fetchStack(true);
  changed();
}

void Session::onRequest(const Message& m) {
  if (m.Command == "runInTerminal" && options_.OnRunInTerminal) return runInTerminal(m);
  if (m.Command == "startDebugging" && options_.OnStartDebugging) return startDebugging(m);
  connection_->Respond(m, false, nullptr, fmt::format("{} is not supported", m.Command));
}

void Session::runInTerminal(const Message& m) {
  RunInTerminal r;
  const Json& a = m.Arguments;
  r.Kind = StringIn(a, "kind");
  r.Title = StringIn(a, "title");
  r.Cwd = StringIn(a, "cwd");
  if (a.is_object() && a.contains("args") && a["args"].is_array()) {
    for (const Json& arg : a["args"]) {
      if (arg.is_string()) r.Args.push_back(arg.get<std::string>());
    }
  }
  if (a.is_object() && a.contains("env") && a["env"].is_object()) {
    for (const auto& [name, value] : a["env"].items()) r.Env.emplace_back(name, value.is_string() ? value.get<std::string>() : "");
  }
  if (r.Args.empty()) return connection_->Respond(m, false, nullptr, "runInTerminal: no command to run");
  // The owner may answer after the session is gone, so the callback holds it weakly and keeps its
  // own copy of the request.
  options_.OnRunInTerminal(r, [weak = weak_from_this(), m](Result<std::optional<int>> pid) {
    auto self = weak.lock();
    if (!self || !self->connection_ || self->state_ == State::Ended) return;
    if (!pid) return self->connection_->Respond(m, false, nullptr, pid.error().Message());
    self->connection_->Respond(m, true, *pid ? Json{{"processId", **pid}} : Json::object());
  });
}

void Session::startDebugging(const Message& m) {
  StartDebugging r;
  r.Request = StringIn(m.Arguments, "request");
  // value() throws on anything but an object, hence the check first.
  r.Configuration = m.Arguments.is_object() ? m.Arguments.value("configuration", Json::object()) : Json::object();
  options_.OnStartDebugging(r, [weak = weak_from_this(), m](Result<void> started) {
    auto self = weak.lock();
    if (!self || !self->connection_ || self->state_ == State::Ended) return;
    if (!started) return self->connection_->Respond(m, false, nullptr, started.error().Message());
    self->connection_->Respond(m, true);
  });
}

}  // namespace zg::dap
