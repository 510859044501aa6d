// The session's lifecycle: starting the adapter, requests with their deadlines, the handshake,
// and the ways it ends.
#include "dap/session.hpp"

#include <mutex>

#include "platform/files.hpp"

namespace zg::dap {

const Error ErrSessionEnded = Error::Identity("dap: the debug session has ended");
const Error ErrNoAnswer = Error::Identity("dap: no answer from the adapter");

// What the adapter writes outside the protocol, gathered on its reading threads and handed to
// the console in one piece per category and turn of the owner's loop, the tail of it bounded.
struct Session::OutputSink {
  PostFunc post;
  std::weak_ptr<Session> session;
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> pieces;
  std::size_t bytes = 0;
  // True from the add that posts a drain until that drain has taken the pieces.
  bool posted = false;

  void add(std::string_view category, std::string_view text) {
    {
      std::lock_guard lock(mu);
      // Only the newest piece is extended, which keeps the order between categories: stdout "a",
      // stdout "b", stderr "c" become two pieces, "ab" and "c".
      if (!pieces.empty() && pieces.back().first == category) {
        pieces.back().second += text;
      } else {
        pieces.emplace_back(category, text);
      }
      bytes += text.size();
      while (bytes > MaxJoinedOutput && pieces.size() > 1) {
        bytes -= pieces.front().second.size();
        pieces.erase(pieces.begin());
      }
      // A drain already on its way will take this text too. The post itself happens after the lock
      // is released.
      if (std::exchange(posted, true)) return;
    }
    post([weak = session] {
      if (auto s = weak.lock()) s->sink_->drain(*s);
    });
  }

  void drain(Session& s) {
    std::vector<std::pair<std::string, std::string>> taken;
    {
      // The flag is cleared under the same lock that takes the pieces, so text added later posts a
      // drain of its own. The console is then written without holding up the reading threads.
      std::lock_guard lock(mu);
      taken.swap(pieces);
      bytes = 0;
      posted = false;
    }
    for (auto& [category, text] : taken) s.console_.Append(CategoryOf(category), text);
    s.changed();
  }
};

Session::Session(dap::Configuration configuration, SessionOptions options)
    : configuration_(std::move(configuration)),
      options_(std::move(options)),
      sink_(std::make_shared<OutputSink>()),
      variables_(fetcher()),
      watches_(fetcher()) {
  sink_->post = options_.Post;
}

// Turns a tree's question into a "variables" request. A failed request is passed on as an error,
// while a body without a "variables" array counts as an empty list.
VarTree::Fetch Session::fetcher() {
  return [this](const Json& args, VarTree::Answer answer) {
    request("variables", args, [answer = std::move(answer)](Result<Json> body) {
      if (!body) return answer(Fail(body.error()));
      std::vector<Variable> vs;
      if (body->is_object() && body->contains("variables") && (*body)["variables"].is_array()) {
        for (const Json& v : (*body)["variables"]) vs.push_back(DecodeVariable(v));
      }
      answer(std::move(vs));
    });
  };
}

Result<std::shared_ptr<Session>> Session::Start(const dap::Configuration& configuration, SessionOptions options) {
  std::shared_ptr<Session> s(new Session(configuration, std::move(options)));
  auto adapter = Adapter::Start(configuration.Adapter, s->options_.ProjectDir,
                                [sink = s->sink_](std::string_view category, std::string_view text) {
                                  sink->add(category, text);
                                });
  if (!adapter) return Fail(adapter.error());
  s->adapter_ = std::move(*adapter);
  s->begin();
  if (!s->adapter_->DialsIn()) {
    s->connect(*s->adapter_->Connect(std::chrono::milliseconds(0)));
  } else {
    // Connect may block for the whole connect timeout, so it runs on its own thread and posts the
    // stream to the owner. The raw adapter pointer holds because the destructor joins this thread
    // before the adapter is destroyed.
    s->connector_ = std::jthread([adapter = s->adapter_.get(), weak = std::weak_ptr(s), post = s->options_.Post,
                                  within = s->options_.Timeouts.Connect] {
      auto stream = adapter->Connect(within);
      post([weak, stream = std::move(stream)] {
        auto self = weak.lock();
        // The session may have been stopped while the adapter was awaited; the stream is then
        // dropped.
        if (!self || self->state_ == State::Ended) return;
        if (!stream) return self->fail(stream.error());
        self->connect(*stream);
      });
    });
  }
  return s;
}

std::shared_ptr<Session> Session::Open(std::shared_ptr<jsonrpc::Stream> stream, const dap::Configuration& configuration,
                                       SessionOptions options) {
  std::shared_ptr<Session> s(new Session(configuration, std::move(options)));
  s->begin();
  s->connect(std::move(stream));
  return s;
}

// Separate from the constructor because weak_from_this gives nothing until a shared_ptr owns the
// session. It has to come before connect, whose first request arms the timer.
void Session::begin() {
  sink_->session = weak_from_this();
  timer_ = std::make_unique<Timer>([weak = weak_from_this(), post = options_.Post] {
    post([weak] {
      if (auto self = weak.lock()) self->expire();
    });
  });
}

// Both helper threads use the adapter through a raw pointer, so they are joined before it goes. A
// joinable ender_ means that finish has already begun ending the process, and End is not called a
// second time here.
Session::~Session() {
  if (adapter_) adapter_->Cancel();
  if (connector_.joinable()) connector_.join();
  if (state_ != State::Ended && connection_) {
    // The editor is going: one polite word, and the process gets a moment to take it.
    connection_->Request("disconnect", {{"restart", false}, {"terminateDebuggee", configuration_.Request == "launch"}});
  }
  if (ender_.joinable()) {
    ender_.join();
  } else if (adapter_) {
    adapter_->End(options_.Timeouts.Exit);
  }
  connection_.reset();
  timer_.reset();
}

bool Session::Supports(std::string_view capability) const {
  auto it = capabilities_.find(capability);
  return it != capabilities_.end() && it->is_boolean() && it->get<bool>();
}

void Session::changed() {
  ++revision_;
  if (options_.OnChange) options_.OnChange();
}

void Session::connect(std::shared_ptr<jsonrpc::Stream> stream) {
  connection_ = std::make_unique<Connection>(
      std::move(stream), options_.Post,
      Connection::Handlers{[this](Message m) { onMessage(std::move(m)); },
                           [this](const Error& why) {
                             // Once Stop has been called, a closing stream is the expected end and
                             // not a failure.
                             if (stopping_) return finish(std::nullopt);
                             fail(why);
                           }});
  initialize();
}

std::int64_t Session::request(const std::string& command, const Json& arguments, BodyFunc answer) {
  return request(command, arguments, std::move(answer), options_.Timeouts.Request);
}

// Sends the command and files its callback under the sequence number, where onResponse, expire or
// finish picks it up. Without a connection, or after the end, it returns 0 and the callback gets
// ErrSessionEnded on a later turn of the loop.
std::int64_t Session::request(const std::string& command, const Json& arguments, BodyFunc answer,
                              std::chrono::milliseconds within) {
  if (!connection_ || state_ == State::Ended) {
    // Never from inside the caller: it may not expect its callback before it returns.
    if (answer) {
      options_.Post([weak = weak_from_this(), answer = std::move(answer)] {
        // Callbacks may hold a bare pointer to the session, so they are not run once it is gone.
        if (weak.lock()) answer(Fail(ErrSessionEnded));
      });
    }
    return 0;
  }
  std::int64_t seq = connection_->Request(command, arguments);
  pending_[seq] = {command, std::chrono::steady_clock::now() + within, std::move(answer)};
  armTimer();
  return seq;
}

void Session::armTimer() {
  if (pending_.empty()) {
    timer_->Stop();
    return;
  }
  auto first = pending_.begin()->second.deadline;
  // The map is ordered by sequence number, not by deadline. A launch sent at 0 s with 60 s to go
  // and an evaluate sent at 1 s with 10 s put the timer at 11 s.
  for (const auto& [seq, p] : pending_) first = std::min(first, p.deadline);
  timer_->Reset(std::max(first - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(0)));
}

// The timer can fire with nothing overdue, since an answer removes its entry without setting the
// timer again; this then only arms it for the next deadline.
void Session::expire() {
  auto now = std::chrono::steady_clock::now();
  std::vector<Pending> late;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.deadline <= now) {
      // Overdue entries are moved out first, because their callbacks may send requests or end the
      // session, and both change pending_.
      late.push_back(std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  if (state_ != State::Ended) armTimer();
  for (Pending& p : late) {
    // For evaluate the text reads "dap: no answer from the adapter to evaluate", with ErrNoAnswer
    // as its cause.
    if (p.answer) p.answer(Fail(Error(fmt::format("{} to {}", ErrNoAnswer.Message(), p.command), ErrNoAnswer)));
  }
}

void Session::fail(Error why) {
  // The first failure is the one kept; those that follow from the ending are ignored.
  if (state_ == State::Ended) return;
  failure_ = why;
  console_.AppendLine(Category::Error, why.Message());
  finish(std::move(why));
}

// The single way into Ended. The state is set before anything else, so callbacks run from here
// that call fail or finish return at once, and their new requests are refused.
void Session::finish(std::optional<Error> why) {
  if (state_ == State::Ended) return;
  state_ = State::Ended;
  if (!why) console_.AppendLine(Category::Info, "The debug session ended.");
  if (connection_) connection_->Close();
  timer_->Stop();
  if (!adapter_) {
    gone_ = true;
  } else {
    adapter_->Cancel();
    // End may take the grace period, so it runs off the owner's thread. Gone turns true only when
    // its result has been posted back.
    ender_ = std::jthread([adapter = adapter_.get(), grace = options_.Timeouts.Exit, post = options_.Post,
                           weak = weak_from_this()] {
      adapter->End(grace);
      post([weak] {
        if (auto self = weak.lock()) {
          self->gone_ = true;
          self->changed();
        }
      });
    });
  }
  // Emptied before the callbacks run, as they may come back into the session.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [seq, p] : pending) {
    if (p.answer) p.answer(Fail(ErrSessionEnded));
  }
  if (options_.Breakpoints) options_.Breakpoints->Unverify();
  threads_.clear();
  frames_.clear();
  variables_.Clear();
  watches_.Clear();
  changed();
}

void Session::onMessage(Message m) {
  if (m.Type == "response") return onResponse(std::move(m));
  if (m.Type == "event") return onEvent(m);
  // Decoding refuses types other than response, event and request, so what is left is a request.
  onRequest(m);
}

void Session::onResponse(Message m) {
  auto it = pending_.find(m.RequestSeq);
  // The request has already timed out or was otherwise dropped, so its answer has no taker.
  if (it == pending_.end()) return;
  Pending p = std::move(it->second);
  pending_.erase(it);
  if (!p.answer) return;
  if (m.Success) return p.answer(std::move(m.Body));
  p.answer(Fail(Error(FailureText(m))));
}

void Session::initialize() {
  // Without a "type" in the arguments, the adapter's own file name serves: "/opt/bin/foo" gives
  // "foo". This needs a non-empty adapter command.
  std::string adapterID = configuration_.Arguments.value("type", BaseName(configuration_.Adapter.front()));
  Json args = {
      {"clientID", options_.ClientID},
      {"clientName", options_.ClientName},
      {"adapterID", adapterID},
      {"locale", "en"},
      {"linesStartAt1", true},
      {"columnsStartAt1", true},
      {"pathFormat", "path"},
      {"supportsVariableType", true},
      {"supportsVariablePaging", true},
      {"supportsRunInTerminalRequest", static_cast<bool>(options_.OnRunInTerminal)},
      {"supportsStartDebuggingRequest", static_cast<bool>(options_.OnStartDebugging)},
      {"supportsInvalidatedEvent", true},
      {"supportsMemoryReferences", false},
      {"supportsProgressReporting", false},
      {"supportsArgsCanBeInterpretedByShell", false},
  };
  request("initialize", args, [this](Result<Json> body) {
    if (!body) return fail(Wrapf(body.error(), "dap: initialize"));
    // Stored before launch goes out, since configure and Stop decide by the capabilities. A body
    // that is not an object leaves them empty.
    if (body->is_object()) capabilities_ = std::move(*body);
    if (options_.Breakpoints) options_.Breakpoints->OfferFilters(capabilities_.value("exceptionBreakpointFilters", Json()));
    launch();
    changed();
  });
}

// Launch (or attach) goes out as soon as initialize is answered, as the reference client does:
// some adapters send "initialized" only once they have it, and answer it only once configuration
// is done.
void Session::launch() {
  const std::string& command = configuration_.Request;
  request(command, configuration_.Arguments, [this, command](Result<Json> body) {
    if (!body) return fail(Wrapf(body.error(), "dap: {}", command));
    launched_ = true;
    // The program may already have stopped when this answer comes, and that state must not be
    // overwritten.
    if (state_ == State::Starting) state_ = State::Running;
    changed();
  }, options_.Timeouts.Launch);
}

void Session::configure() {
  if (configuring_ || state_ == State::Ended) return;
  initialized_ = configuring_ = true;
  // One for this function itself, so nothing finishes before everything has been sent.
  configurationLeft_ = 1;
  // Counts one more request and returns what counts it off. With two files, function breakpoints
  // and no filters the count rises from 1 to 4, falls to 3 at the end of this function, and the
  // third answer brings it to 0. Results are ignored, so a refused breakpoint does not hold up the
  // handshake.
  auto one = [this] {
    ++configurationLeft_;
    return [this](Result<Json>) {
      if (--configurationLeft_ == 0) configured();
    };
  };
  if (options_.Breakpoints) {
    for (const auto& [path, bs] : options_.Breakpoints->Files()) {
      auto done = one();
      sendBreakpointsOf(path, [done] { done(Json()); });
    }
  }
  if (Supports("supportsFunctionBreakpoints")) {
    auto done = one();
    sendFunctionBreakpoints([done] { done(Json()); });
  }
  if (options_.Breakpoints && !options_.Breakpoints->Filters().empty()) {
    auto done = one();
    sendExceptionFilters([done] { done(Json()); });
  }
  if (--configurationLeft_ == 0) configured();
}

void Session::configured() {
  configuring_ = false;
  if (!Supports("supportsConfigurationDoneRequest")) return;
  request("configurationDone", Json::object(), [this](Result<Json> body) {
    if (!body) fail(Wrapf(body.error(), "dap: configurationDone"));
  });
}

void Session::Stop() {
  if (state_ == State::Ended) return;
  // Empty capabilities mean that initialize has not been usefully answered, so there is no
  // conversation to wind down. A second Stop also ends here.
  if (std::exchange(stopping_, true) || !connection_ || capabilities_.empty()) return finish(std::nullopt);
  if (Supports("supportsTerminateRequest") && configuration_.Request == "launch") {
    // Disconnect follows whatever the outcome, a missed deadline included. If the session ended
    // meanwhile, disconnect does nothing.
    request("terminate", Json::object(), [this](Result<Json>) { disconnect(); }, options_.Timeouts.Stop);
  } else {
    disconnect();
  }
  changed();
}

void Session::disconnect() {
  if (std::exchange(disconnecting_, true) || state_ == State::Ended) return;
  // A program that was attached to is left running.
  Json args = {{"restart", false}, {"terminateDebuggee", configuration_.Request == "launch"}};
  request("disconnect", args, [this](Result<Json>) { finish(std::nullopt); }, options_.Timeouts.Stop);
}

}  // namespace zg::dap
