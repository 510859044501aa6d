// The user's commands and the state they look at: threads, stacks, variables, watches,
// evaluation and breakpoints.
#include "dap/session.hpp"

#include "dap/fields.hpp"
#include "platform/files.hpp"

namespace zg::dap {

namespace {

// Carries out the user's commands as requests and keeps the picture of the stopped program that
// the views read. A stop leads from the stack to its first frame with a source, and from there to
// the scopes and watches of that frame. Replies arrive later, so each of these steps captures the
// epoch, thread, frame or watch round it asked for and drops a reply that no longer matches. Lines
// count from zero here and from one on the wire: 3 arrives as 2, and a missing or zero line
// becomes 0.
int fromOne(std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, 1, INT32_MAX)) - 1; }

Frame decodeFrame(const Json& j) {
  Frame f;
  f.Id = IntIn(j, "id").value_or(0);
  f.Name = StringIn(j, "name");
  f.Line = fromOne(IntIn(j, "line").value_or(0));
  f.Column = fromOne(IntIn(j, "column").value_or(0));
  std::string hint = StringIn(j, "presentationHint");
  f.Subtle = hint == "subtle" || hint == "label";
  if (j.is_object() && j.contains("source") && j["source"].is_object()) {
    const Json& s = j["source"];
    f.Source = {StringIn(s, "name"), StringIn(s, "path"), IntIn(s, "sourceReference").value_or(0)};
    // This can set the flag but not clear it, so a frame that is subtle by its own hint stays so.
    if (StringIn(s, "presentationHint") == "deemphasize") f.Subtle = true;
  }
  return f;
}

}  // namespace

// Null while there are no frames, because frameIndex_ is 0 even then. The pointer goes into
// frames_ and does not survive a fetch that clears or extends it.
const Frame* Session::CurrentFrame() const {
  if (frameIndex_ < 0 || frameIndex_ >= static_cast<int>(frames_.size())) return nullptr;
  return &frames_[static_cast<std::size_t>(frameIndex_)];
}

// The state must change before evaluateWatches, which reads it and then leaves the watch values
// blank instead of asking. The new epoch makes replies about the last stop fall away.
void Session::running() {
  state_ = State::Running;
  ++epoch_;
  frames_.clear();
  totalFrames_.reset();
  frameIndex_ = 0;
  variables_.Clear();
  evaluateWatches();
  changed();
}

// Assumes success: running() is called without waiting for the reply, so a second command given at
// once finds Running and does nothing. If the adapter refuses, the reply puts the state back and
// fetches the stack that running() cleared.
void Session::resume(const std::string& command, bool all) {
  if (state_ != State::Stopped) return;
  Json args = {{"threadId", threadId_}};
  if (!all) args["granularity"] = "line";
  request(command, args, [this, command](Result<Json> body) {
    if (body || state_ == State::Ended) return;
    // The program did not move: show where it still is.
    console_.AppendLine(Category::Error, fmt::format("{}: {}", command, body.error().Message()));
    // A new stop may have come before the refusal. Then the state is already Stopped and its own
    // fetches are under way.
    if (state_ == State::Running) {
      state_ = State::Stopped;
      fetchStack(false);
    }
    changed();
  });
  running();
}

void Session::Continue() { resume("continue", true); }
void Session::Next() { resume("next", false); }
void Session::StepIn() { resume("stepIn", false); }
void Session::StepOut() { resume("stepOut", false); }

void Session::Pause() {
  if (state_ != State::Running) return;
  // The request needs some thread: the selected one, else the first known, else 1 when no list has
  // come yet.
  std::int64_t thread = threadId_ != 0 ? threadId_ : (threads_.empty() ? 1 : threads_.front().Id);
  request("pause", {{"threadId", thread}}, [this](Result<Json> body) {
    if (!body) console_.AppendLine(Category::Error, "pause: " + body.error().Message());
    changed();
  });
}

bool Session::CanRestart() const { return state_ != State::Ended && launched_ && Supports("supportsRestartRequest"); }

void Session::Restart() {
  if (!CanRestart()) return;
  request("restart", {{"arguments", configuration_.Arguments}}, [this](Result<Json> body) {
    if (!body) console_.AppendLine(Category::Error, "restart: " + body.error().Message());
    changed();
  }, options_.Timeouts.Launch);
  // As in resume, the old stack is dropped at once, without waiting for the adapter to agree.
  running();
}

void Session::fetchThreads() {
  request("threads", nullptr, [this, epoch = epoch_](Result<Json> body) {
    if (!body || epoch != epoch_) return;
    std::vector<Thread> threads;
    if (body->is_object() && body->contains("threads") && (*body)["threads"].is_array()) {
      for (const Json& t : (*body)["threads"]) threads.push_back({IntIn(t, "id").value_or(0), StringIn(t, "name")});
    }
    threads_ = std::move(threads);
    // Reached when the stop named no thread and none was selected. onStopped could not fetch a
    // stack then, so it is done here, with the announcement that is still due.
    if (threadId_ == 0 && !threads_.empty()) {
      threadId_ = threads_.front().Id;
      fetchStack(true);
    }
    changed();
  });
}

// Empties the stack before asking, so frames of another thread or stop are not shown meanwhile.
// With announce, OnStopped is called once the frames are there; callers that merely refresh pass
// false.
void Session::fetchStack(bool announce) {
  frames_.clear();
  totalFrames_.reset();
  frameIndex_ = 0;
  variables_.Clear();
  if (threadId_ == 0) return;
  fetchingFrames_ = true;
  Json args = {{"threadId", threadId_}, {"startFrame", 0}, {"levels", FramePage}};
  request("stackTrace", args, [this, announce, epoch = epoch_, thread = threadId_](Result<Json> body) {
    // Choosing another thread does not raise the epoch, so the thread is compared too. A stale
    // reply leaves fetchingFrames_ alone, because a newer fetch may own it by now.
    if (epoch != epoch_ || thread != threadId_) return;
    fetchingFrames_ = false;
    if (!body) {
      console_.AppendLine(Category::Error, "stackTrace: " + body.error().Message());
      return changed();
    }
    if (body->is_object() && body->contains("stackFrames") && (*body)["stackFrames"].is_array()) {
      for (const Json& f : (*body)["stackFrames"]) frames_.push_back(decodeFrame(f));
    }
    if (body->is_object() && body->contains("totalFrames") && (*body)["totalFrames"].is_number_integer()) {
      totalFrames_ = (*body)["totalFrames"].get<std::int64_t>();
    }
    // The top frame may be in code without a source (a library's, a runtime's): the first frame
    // the user can look at is the one to show.
    auto shown = std::ranges::find_if(frames_, &Frame::HasSource);
    frameIndex_ = shown == frames_.end() ? 0 : static_cast<int>(shown - frames_.begin());
    loadFrame();
    if (announce && options_.OnStopped && CurrentFrame()) options_.OnStopped(*CurrentFrame());
    changed();
  });
}

// Adds the next page below the frames already held, starting at their count. A known total decides
// whether there is more; without one, a full last page means asking again. If a page were 20
// frames, 40 held would lead to a request from 40, while 33 would not.
void Session::MoreFrames() {
  if (state_ != State::Stopped || fetchingFrames_ || frames_.empty()) return;
  if (totalFrames_ && static_cast<std::int64_t>(frames_.size()) >= *totalFrames_) return;
  if (frames_.size() % FramePage != 0) return;  // the last page was short: that was all
  fetchingFrames_ = true;
  Json args = {{"threadId", threadId_}, {"startFrame", frames_.size()}, {"levels", FramePage}};
  request("stackTrace", args, [this, epoch = epoch_, thread = threadId_](Result<Json> body) {
    if (epoch != epoch_ || thread != threadId_) return;
    fetchingFrames_ = false;
    if (body && body->is_object() && body->contains("stackFrames") && (*body)["stackFrames"].is_array()) {
      auto& more = (*body)["stackFrames"];
      for (const Json& f : more) frames_.push_back(decodeFrame(f));
      // An adapter that gave nothing more has nothing more.
      if (more.empty()) totalFrames_ = static_cast<std::int64_t>(frames_.size());
    }
    changed();
  });
}

// While the program runs, the choice is just remembered, for Pause and for the next stop that
// names no thread.
void Session::SelectThread(std::int64_t id) {
  if (id == threadId_ || state_ == State::Ended) return;
  threadId_ = id;
  if (state_ == State::Stopped) fetchStack(false);
  changed();
}

void Session::SelectFrame(int index) {
  if (index == frameIndex_ || index < 0 || index >= static_cast<int>(frames_.size())) return;
  frameIndex_ = index;
  loadFrame();
  changed();
}

// Expects frameIndex_ to be set already, since both the watches and the scopes are asked for in
// the current frame. The old variables go first, so that they are not shown under the new frame.
void Session::loadFrame() {
  variables_.Clear();
  evaluateWatches();
  const Frame* frame = CurrentFrame();
  if (!frame || state_ != State::Stopped) return;
  request("scopes", {{"frameId", frame->Id}}, [this, epoch = epoch_, id = frame->Id](Result<Json> body) {
    // The user can pick another frame within the same stop, where the epoch stays the same; the
    // frame id tells those replies apart.
    if (epoch != epoch_ || !CurrentFrame() || CurrentFrame()->Id != id) return;
    std::vector<Variable> scopes;
    if (body && body->is_object() && body->contains("scopes") && (*body)["scopes"].is_array()) {
      for (const Json& s : (*body)["scopes"]) scopes.push_back(DecodeVariable(s));
    } else if (!body) {
      console_.AppendLine(Category::Error, "scopes: " + body.error().Message());
    }
    variables_.Reset(std::move(scopes));
    changed();
  });
}

void Session::RefreshWatches() {
  evaluateWatches();
  changed();
}

// Puts up one root for each expression, in order, and fills it when its answer comes. While the
// program is stopped in a frame the roots show "…" until then; otherwise they stay blank and
// nothing is sent.
void Session::evaluateWatches() {
  ++watchRound_;
  std::vector<std::string> expressions = options_.Watches ? *options_.Watches : std::vector<std::string>{};
  bool stopped = state_ == State::Stopped && CurrentFrame();
  std::vector<Variable> roots;
  for (const std::string& e : expressions) roots.push_back({.Name = e, .Value = stopped ? "…" : ""});
  watches_.Reset(std::move(roots));
  if (!stopped) return;
  for (std::size_t i = 0; i < expressions.size(); ++i) {
    Evaluate(expressions[i], "watch", [this, i, round = watchRound_, name = expressions[i]](Result<Json> body) {
      // Index i is good for the roots of this round alone. An edited list, another frame or a
      // changed variable starts a new round within the same stop, which the epoch would not
      // reveal.
      if (round != watchRound_ || i >= watches_.Roots().size()) return;
      Variable v;
      if (body) {
        v = DecodeVariable(*body);
      } else {
        v.Value = body.error().Message();
      }
      // Set after decoding, so the row keeps its expression whether the answer is a value or an
      // error text.
      v.Name = name;
      watches_.Replace(*watches_.Roots()[i], std::move(v));
      changed();
    });
  }
}

// Returns the request's id, which Abandon takes. The frame is sent only while stopped, since
// frames can remain in the list after the session has ended.
std::int64_t Session::Evaluate(const std::string& expression, const std::string& context, BodyFunc answer) {
  Json args = {{"expression", expression}, {"context", context}};
  if (const Frame* frame = CurrentFrame(); frame && state_ == State::Stopped) args["frameId"] = frame->Id;
  return request("evaluate", args, std::move(answer));
}

// Taking the entry out of pending_ is what keeps the callback from running; the cancel request is
// a courtesy to adapters that support it. An id that is no longer pending does nothing.
void Session::Abandon(std::int64_t id) {
  if (pending_.erase(id) == 0) return;
  // The answer, should it still come, finds nobody waiting.
  if (Supports("supportsCancelRequest") && connection_) connection_->Request("cancel", {{"requestId", id}});
  armTimer();
}

void Session::EvaluateInConsole(const std::string& expression) {
  // The input is echoed before the answer is known, so two quick inputs appear together, followed
  // by their answers.
  console_.AppendLine(Category::Input, "> " + expression);
  changed();
  Evaluate(expression, "repl", [this](Result<Json> body) {
    if (body) {
      console_.AppendLine(Category::Result, DecodeVariable(*body).Value);
    } else {
      console_.AppendLine(Category::Error, body.error().Message());
    }
    changed();
  });
}

// The adapter finds a variable by its parent's reference and its own name, so a root cannot be
// set. The callback, if given, is also told of a refusal made here.
void Session::SetVariable(VarNode& node, const std::string& value, std::function<void(Result<void>)> done) {
  if (!CanSetVariable() || !node.Parent || state_ != State::Stopped) {
    if (done) done(Fail(Error("dap: this variable cannot be set now")));
    return;
  }
  Json args = {{"variablesReference", node.Parent->V.Reference}, {"name", node.V.Name}, {"value", value}};
  request("setVariable", args, [this, n = &node, life = node.Life(), done](Result<Json> body) {
    if (!body) {
      if (done) done(Fail(body.error()));
      return;
    }
    // The tree may have been cleared while the request was out, leaving n dangling, so it is used
    // only while its life token holds. The change itself took place either way, and done still
    // reports success.
    if (!life.expired()) {
      Variable v = DecodeVariable(*body);
      v.Name = n->V.Name;
      v.EvaluateName = n->V.EvaluateName;
      variables_.Replace(*n, std::move(v));
    }
    // A watch may depend on the variable just set.
    evaluateWatches();
    changed();
    if (done) done({});
  });
}

std::int64_t Session::SourceText(std::int64_t reference, std::function<void(Result<std::string>)> answer) {
  Json args = {{"sourceReference", reference}, {"source", {{"sourceReference", reference}}}};
  return request("source", args, [answer = std::move(answer)](Result<Json> body) {
    if (!body) return answer(Fail(body.error()));
    answer(StringIn(*body, "content"));
  });
}

void Session::SendBreakpoints(const std::string& path) {
  // Sends nothing before the adapter is ready or after the end. The empty function means that no
  // step waits for the reply.
  if (initialized_ && state_ != State::Ended) sendBreakpointsOf(path, {});
}

void Session::SendFunctionBreakpoints() {
  if (initialized_ && state_ != State::Ended && Supports("supportsFunctionBreakpoints")) sendFunctionBreakpoints({});
}

void Session::SendExceptionFilters() {
  if (initialized_ && state_ != State::Ended) sendExceptionFilters({});
}

void Session::sendBreakpointsOf(const std::string& path, std::function<void()> then) {
  std::vector<int> lines;
  Json list = Json::array();
  if (options_.Breakpoints) {
    for (const SourceBreakpoint& b : options_.Breakpoints->In(path)) {
      if (!b.Enabled) continue;
      Json j = {{"line", b.Line + 1}};
      // An adapter without conditions gets the breakpoint without one, and so stops there each
      // time.
      if (!b.Condition.empty() && Supports("supportsConditionalBreakpoints")) j["condition"] = b.Condition;
      if (!b.HitCondition.empty() && Supports("supportsHitConditionalBreakpoints")) j["hitCondition"] = b.HitCondition;
      if (!b.LogMessage.empty() && Supports("supportsLogPoints")) j["logMessage"] = b.LogMessage;
      list.push_back(std::move(j));
      lines.push_back(b.Line);
    }
  }
  Json args = {{"source", {{"path", path}, {"name", BaseName(path)}}}, {"breakpoints", std::move(list)}};
  request("setBreakpoints", args, [this, path, lines, then](Result<Json> body) {
    if (body && body->is_object() && options_.Breakpoints) {
      options_.Breakpoints->Verify(path, lines, body->value("breakpoints", Json::array()));
    } else if (!body) {
      console_.AppendLine(Category::Error, fmt::format("breakpoints of {}: {}", path, body.error().Message()));
    }
    changed();
    // Runs after a failure too, so a caller waiting for this step can go on.
    if (then) then();
  });
}

// Works like sendBreakpointsOf, with names in place of lines to match the replies by position.
void Session::sendFunctionBreakpoints(std::function<void()> then) {
  std::vector<std::string> names;
  Json list = Json::array();
  if (options_.Breakpoints) {
    for (const FunctionBreakpoint& f : options_.Breakpoints->Functions()) {
      if (!f.Enabled) continue;
      Json j = {{"name", f.Name}};
      if (!f.Condition.empty() && Supports("supportsConditionalBreakpoints")) j["condition"] = f.Condition;
      if (!f.HitCondition.empty() && Supports("supportsHitConditionalBreakpoints")) j["hitCondition"] = f.HitCondition;
      list.push_back(std::move(j));
      names.push_back(f.Name);
    }
  }
  request("setFunctionBreakpoints", {{"breakpoints", std::move(list)}}, [this, names, then](Result<Json> body) {
    if (body && body->is_object() && options_.Breakpoints) {
      options_.Breakpoints->VerifyFunctions(names, body->value("breakpoints", Json::array()));
    }
    changed();
    if (then) then();
  });
}

// The enabled filters are sent as a complete set, so an empty list turns the earlier ones off.
void Session::sendExceptionFilters(std::function<void()> then) {
  Json filters = Json::array();
  if (options_.Breakpoints) {
    for (const ExceptionFilter& f : options_.Breakpoints->Filters()) {
      if (f.Enabled) filters.push_back(f.Filter);
    }
  }
  request("setExceptionBreakpoints", {{"filters", std::move(filters)}}, [this, then](Result<Json> body) {
    if (!body) console_.AppendLine(Category::Error, "exception breakpoints: " + body.error().Message());
    changed();
    if (then) then();
  });
}

}  // namespace zg::dap
