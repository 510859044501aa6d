#include "jsonrpc/conn.hpp"
#include "jsonrpc/nesting.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace zg::jsonrpc {
namespace {

using namespace std::chrono_literals;

// One message per line, enough to drive a connection in these tests.
class LineFramer : public Framer {
 public:
  Result<std::string> ReadMessage(BufferedReader& reader) override {
    std::string line;
    if (auto r = reader.ReadUntil('\n', line, 64 << 20); !r) {
      if (Is(r.error(), ErrEOF) && !line.empty()) return line;
      return Fail(r.error());
    }
    line.pop_back();
    return line;
  }
  Result<void> WriteMessage(Stream& writer, std::string_view body) override {
    return writer.Write(std::string(body) + "\n");
  }
};

// A connection under test and a scripted peer on the other end of two pipes. The peer reads
// and writes raw lines, so the tests see exactly what went over the wire.
class ConnTest : public ::testing::Test {
 protected:
  // The pipes are crossed: what one side writes the other reads. May be called again within a test
  // once runner_ is joined and conn_ is reset.
  void Start(NotificationFunc onNotify = {}, RequestFunc onRequest = {}) {
    auto toConn = MakePipe();
    auto toPeer = MakePipe();
    ASSERT_TRUE(toConn && toPeer);
    auto ours = PipeStream::New(std::move(toConn->Read), std::move(toPeer->Write));
    auto theirs = PipeStream::New(std::move(toPeer->Read), std::move(toConn->Write));
    ASSERT_TRUE(ours && theirs);
    peer_ = *theirs;
    peerReader_ = std::make_unique<BufferedReader>(*peer_);
    conn_ = std::make_unique<Conn>(*ours, std::make_unique<LineFramer>(), std::move(onNotify),
                                   std::move(onRequest));
    // runResult_ is written on this thread, so tests read it only after joining runner_.
    runner_ = std::jthread([this] { runResult_ = conn_->Run(); });
  }

  // Close ends a blocked read, which lets Run return; joining without it could wait forever. Both
  // steps do no harm when the test has already done them.
  void TearDown() override {
    if (conn_) (void)conn_->Close();
    if (runner_.joinable()) runner_.join();
  }

  // The next line the connection wrote, or "<EOF>" when it closed its end.
  std::string PeerRead() {
    std::string line;
    // The error text goes between angle brackets, so a failure cannot be mistaken for a JSON line.
    if (auto r = peerReader_->ReadUntil('\n', line, 1 << 20); !r) return "<" + r.error().Message() + ">";
    line.pop_back();
    return line;
  }
  void PeerWrite(std::string_view line) { ASSERT_TRUE(peer_->Write(std::string(line) + "\n")); }
  // Ends the peer: the connection's reading sees the end of the stream.
  void PeerHangUp() { ASSERT_TRUE(peer_->Close()); }

  // Runs a call on a thread of its own.
  std::jthread CallAsync(Result<Json>& out, Context ctx = Context::Background(), std::string method = "m") {
    return std::jthread([this, &out, ctx, method] { out = conn_->Call(ctx, method, std::nullopt); });
  }

  std::shared_ptr<PipeStream> peer_;
  std::unique_ptr<BufferedReader> peerReader_;
  std::unique_ptr<Conn> conn_;
  std::jthread runner_;
  Result<void> runResult_;
};

// Pins the exact bytes: ids count from 1, and absent params leave out the member.
TEST_F(ConnTest, RequestsAndNotificationsOnTheWire) {
  Start();
  Result<Json> first = Json(), second = Json();
  {
    auto call = CallAsync(first, Context::Background(), "first");
    EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":1,"method":"first"})");
    PeerWrite(R"({"jsonrpc":"2.0","id":1,"result":{"answer":42}})");
  }
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_EQ(*first, Json({{"answer", 42}}));

  // The params are given as b, a and expected as a, b, since JSON objects here are written in key
  // order.
  std::jthread call([&] { second = conn_->Call(Context::Background(), "second", Json{{"b", 1}, {"a", "x"}}); });
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":2,"method":"second","params":{"a":"x","b":1}})");
  // A reply without "jsonrpc" is accepted, and a null result is a success.
  PeerWrite(R"({"id":2,"result":null})");
  call.join();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->is_null());

  ASSERT_TRUE(conn_->Notify("note", Json::array({1, 2})));
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","method":"note","params":[1,2]})");
  ASSERT_TRUE(conn_->Notify("bare", std::nullopt));
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","method":"bare"})");
}

// The -1 defaults show whether decoding touched the target.
struct Point {
  int x = -1, y = -1;
};
// Found by the JSON library through argument lookup when get_to is called. A missing member or a
// wrong type throws, which Call turns into an error.
void from_json(const Json& j, Point& p) {
  j.at("x").get_to(p.x);
  j.at("y").get_to(p.y);
}

TEST_F(ConnTest, ResultsDecodeIntoTheCallersObject) {
  Start();
  struct Case {
    std::string result;  // the reply's result member, or "" for none
    bool ok;
    int x;
    std::string error;
  } cases[] = {
      {R"({"x":1,"y":2})", true, 1, ""},
      {"null", true, -1, ""},  // leaves the target as it was
      {"", true, -1, ""},
      {R"({"x":"one","y":2})", false, -1, "jsonrpc: unreadable result: "},
  };
  for (const auto& c : cases) {
    Point p;
    Result<void> got;
    std::jthread call([&] { got = conn_->Call(Context::Background(), "p", std::nullopt, p); });
    std::string request = PeerRead();
    // The connection numbers the loop's calls 1 to 4, so the reply takes its id from the request.
    Json id = Json::parse(request)["id"];
    // Doubled braces give single ones. With id 3 and no result the line is
    // {"jsonrpc":"2.0","id":3}.
    PeerWrite(fmt::format(R"({{"jsonrpc":"2.0","id":{}{}}})", id.dump(),
                          c.result.empty() ? "" : ",\"result\":" + c.result));
    call.join();
    EXPECT_EQ(got.has_value(), c.ok) << c.result;
    if (!got) {
      EXPECT_TRUE(got.error().Message().starts_with(c.error)) << got.error().Message();
    }
    EXPECT_EQ(p.x, c.x) << c.result;
  }
}

// Code, message and data must survive the trip from the wire through Error and back to a
// ResponseError.
TEST_F(ConnTest, PeerErrorsReachTheCaller) {
  Start();
  Result<Json> got = Json();
  {
    auto call = CallAsync(got);
    PeerRead();
    PeerWrite(R"({"jsonrpc":"2.0","id":1,"error":{"code":-32000,"message":"nope","data":[1]}})");
  }
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "jsonrpc: peer error -32000: nope");
  const ResponseError* e = AsResponseError(got.error());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Code, -32000);
  EXPECT_EQ(e->Data, Json::array({1}));
}

// Covers replies made inside the handler, replies made later from another thread, and repeated
// ones, of which only the first may reach the wire.
TEST_F(ConnTest, PeerRequestsAreAnsweredOnce) {
  std::vector<Request> kept;
  std::mutex keptMu;
  Start(nullptr, [&](Request r) {
    // The handler runs on the reading thread; each branch is a different way to answer.
    if (r.Method == "twice") {
      r.Reply(Json("first"));
      r.Reply(Json("second"));
    } else if (r.Method == "plain") {
      r.Reply(Fail(Error("it broke")));
    } else if (r.Method == "coded") {
      r.Reply(Fail(ResponseError{CodeInvalidParams, "bad params", {}}.ToError()));
    } else if (r.Method == "echo") {
      r.Reply(r.Params);
    } else {
      std::lock_guard lock(keptMu);
      kept.push_back(std::move(r));  // answered later, from another thread
    }
  });
  struct Case {
    std::string request, reply;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":1,"method":"twice"})", R"({"jsonrpc":"2.0","id":1,"result":"first"})"},
      {R"({"jsonrpc":"2.0","id":"s","method":"plain"})",
       R"({"jsonrpc":"2.0","id":"s","error":{"code":-32603,"message":"it broke"}})"},
      {R"({"jsonrpc":"2.0","id":3,"method":"coded"})",
       R"({"jsonrpc":"2.0","id":3,"error":{"code":-32602,"message":"bad params"}})"},
      {R"({"jsonrpc":"2.0","id":null,"method":"echo","params":{"k":[true]}})",
       R"({"jsonrpc":"2.0","id":null,"result":{"k":[true]}})"},
      {R"({"jsonrpc":"2.0","id":{"odd":1},"method":"echo"})", R"({"jsonrpc":"2.0","id":{"odd":1},"result":null})"},
  };
  // One request at a time. A second reply to "twice" would show up as the answer to the next case.
  for (const auto& c : cases) {
    PeerWrite(c.request);
    EXPECT_EQ(PeerRead(), c.reply);
  }
  // Nothing else was written: the next line is this notification.
  ASSERT_TRUE(conn_->Notify("after", std::nullopt));
  // The unused handler branches stay silent, so this line proves that the last case too was
  // answered once.
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","method":"after"})");

  PeerWrite(R"({"jsonrpc":"2.0","id":9,"method":"later"})");
  PeerWrite(R"({"jsonrpc":"2.0","id":10,"method":"echo"})");  // handled after "later"
  // Requests are dispatched one after another, so the answer to 10 means that the handler for 9
  // has already stored its request in kept.
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":10,"result":null})");
  std::lock_guard lock(keptMu);
  ASSERT_EQ(kept.size(), 1u);
  // The temporary thread is joined within this statement, so 7 is sent before the copy tries 8.
  std::jthread([request = kept[0]] { request.Reply(Json(7)); }).join();
  Request copy = kept[0];
  copy.Reply(Json(8));  // copies share the once-only guard
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":9,"result":7})");
  ASSERT_TRUE(conn_->Notify("end", std::nullopt));
  // Had the 8 been written, it would stand here before the notification.
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","method":"end"})");
}

// The dropped notification comes first, so any answer to it would be read in place of the reply to
// 5. The error's message is the name of the method asked for.
TEST_F(ConnTest, WithoutHandlersRequestsGetMethodNotFoundAndNotificationsAreDropped) {
  Start();
  PeerWrite(R"({"jsonrpc":"2.0","method":"tell/me"})");
  PeerWrite(R"({"jsonrpc":"2.0","id":5,"method":"do/it"})");
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"do/it"}})");
}

TEST_F(ConnTest, NotificationsReachTheHandlerInOrder) {
  std::vector<std::pair<std::string, Json>> seen;
  std::mutex mu;
  Start([&](const std::string& method, const Json& params) {
    std::lock_guard lock(mu);
    seen.emplace_back(method, params);
  });
  PeerWrite(R"({"jsonrpc":"2.0","method":"a","params":{"n":1}})");
  PeerWrite(R"({"method":"b"})");
  // Bytes already in the pipe can still be read after the writer closes, so both notifications are
  // handled before Run sees the end.
  PeerHangUp();
  // Joining first means the handler has finished with seen.
  runner_.join();
  EXPECT_TRUE(runResult_);
  std::lock_guard lock(mu);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "a");
  EXPECT_EQ(seen[0].second, Json({{"n", 1}}));
  EXPECT_EQ(seen[1].first, "b");
  EXPECT_TRUE(seen[1].second.is_null());
  // The handler refers to seen and mu, so the connection is destroyed while they still exist.
  conn_.reset();
}

// Replies the connection cannot match are dropped without ending it: a string id, an id
// nobody waits for, a message with neither method nor id.
TEST_F(ConnTest, UnmatchedRepliesAreDropped) {
  Start();
  Result<Json> got = Json();
  {
    // The call has to run into its timeout: had any of the four lines been taken as its reply, it
    // would have ended with a result or a null.
    auto ctx = Context::Background().WithTimeout(300ms);
    auto call = CallAsync(got, ctx);
    PeerRead();
    PeerWrite(R"({"jsonrpc":"2.0","id":"1","result":"string id"})");
    PeerWrite(R"({"jsonrpc":"2.0","id":77,"result":"unknown id"})");
    PeerWrite(R"({})");
    PeerWrite(R"({"jsonrpc":"2.0","id":1.5,"result":"fraction"})");
  }
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrDeadlineExceeded)) << got.error().Message();

  // The late reply to the call that gave up is dropped too, and the connection still works.
  PeerWrite(R"({"jsonrpc":"2.0","id":1,"result":"late"})");
  {
    // The late reply to 1 is read before the reply to 2, so a correct result here shows that it
    // was skipped.
    auto call = CallAsync(got);
    EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":2,"method":"m"})");
    PeerWrite(R"({"jsonrpc":"2.0","id":2,"result":"on time"})");
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "on time");
}

// The context given to the call is a copy, so this also relies on copies sharing their
// cancellation.
TEST_F(ConnTest, CancellingTheContextEndsTheCall) {
  Start();
  Result<Json> got = Json();
  auto ctx = Context::Background().WithCancel();
  {
    auto call = CallAsync(got, ctx);
    // Waiting for the request makes sure it went out before the cancellation; otherwise the call
    // could end before sending.
    PeerRead();
    ctx.Cancel();
  }
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrCanceled));
  // A context already done sends nothing.
  got = conn_->Call(ctx, "never", std::nullopt);
  EXPECT_TRUE(Is(got.error(), ErrCanceled));
  // Had "never" been sent, it would be the next line.
  ASSERT_TRUE(conn_->Notify("next", std::nullopt));
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","method":"next"})");
}

// Close only marks the connection and shuts the stream; the waiting call is released when Run
// notices and fails the pending slots.
TEST_F(ConnTest, CloseFailsWaitingCallsAndLaterOnesWriteNothing) {
  Start();
  Result<Json> got = Json();
  {
    auto call = CallAsync(got);
    PeerRead();
    ASSERT_TRUE(conn_->Close());
  }
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrClosed));
  EXPECT_EQ(got.error().Message(), "jsonrpc: connection closed");
  runner_.join();
  EXPECT_TRUE(runResult_);  // a read after Close is no error
  EXPECT_TRUE(Is(conn_->Call(Context::Background(), "x", std::nullopt).error(), ErrClosed));
  EXPECT_TRUE(Is(conn_->Notify("x", std::nullopt).error(), ErrClosed));
  EXPECT_TRUE(conn_->Close());
  // The end comes with no line before it, so neither of the late attempts wrote anything.
  EXPECT_EQ(PeerRead(), "<EOF>");
  conn_.reset();
}

TEST_F(ConnTest, ThePeerEndingFailsWaitingCalls) {
  Start();
  Result<Json> got = Json();
  {
    auto call = CallAsync(got);
    PeerRead();
    PeerHangUp();
  }
  // The caller gets ErrClosed although Run itself reports no error for a stream that simply ended.
  EXPECT_TRUE(Is(got.error(), ErrClosed));
  runner_.join();
  EXPECT_TRUE(runResult_);
  EXPECT_TRUE(conn_->Close());  // after the reading ended: nothing to do, no error
  conn_.reset();
}

// Two outcomes are checked for each line: the waiting call gets the plain ErrClosed, while the
// reason is given only by Run.
TEST_F(ConnTest, UnreadableMessagesEndTheConnection) {
  struct Case {
    std::string line, error;
  } cases[] = {
      {"not json", "jsonrpc: unreadable message: "},
      {"[1,2]", "jsonrpc: unreadable message: not a JSON object"},
      {R"({"method":7})", "jsonrpc: unreadable message: \"method\" is not a string"},
      {R"({"id":1,"error":"bad"})", "jsonrpc: unreadable message: \"error\" is not an object"},
      {R"({"id":1,"error":{"code":1.5}})", "jsonrpc: unreadable message: the error's \"code\" is not an integer"},
  };
  for (const auto& c : cases) {
    Start();
    Result<Json> got = Json();
    {
      auto call = CallAsync(got);
      PeerRead();
      PeerWrite(c.line);
    }
    EXPECT_TRUE(Is(got.error(), ErrClosed)) << c.line;
    runner_.join();
    ASSERT_FALSE(runResult_) << c.line;
    EXPECT_TRUE(runResult_.error().Message().starts_with(c.error)) << runResult_.error().Message();
    EXPECT_TRUE(Is(conn_->Call(Context::Background(), "x", std::nullopt).error(), ErrClosed));
    // Run has been joined, so nothing uses the connection any more and the next round can start
    // with new pipes and ids from 1.
    conn_.reset();
  }
}

// Brackets nested n deep around a value.
std::string nested(std::size_t n, std::string_view inside = "1") {
  return std::string(n, '[') + std::string(inside) + std::string(n, ']');
}

// A message nested deeper than any real one is refused as it is read, before anything could
// recurse into it (answering with its id, copying its params): a request is answered with an
// error, a notification is dropped, the reply to a call ends that call, and the connection
// goes on.
TEST_F(ConnTest, DeeplyNestedMessagesAreRefusedAndTheConnectionGoesOn) {
  std::vector<std::string> notified;
  std::mutex mu;
  Start(
      [&](const std::string& method, const Json& params) {
        std::lock_guard lock(mu);
        notified.push_back(method + " " + DumpJson(params));
      },
      [](Request r) { r.Reply(r.Params); });
  const std::string refused = R"("error":{"code":-32600,"message":"jsonrpc: message nested deeper than 512 levels"})";
  // The envelope is one level: 511 more are accepted.
  PeerWrite(R"({"jsonrpc":"2.0","id":1,"method":"echo","params":)" + nested(511) + "}");
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":1,"result":)" + nested(511) + "}");
  PeerWrite(R"({"jsonrpc":"2.0","id":2,"method":"echo","params":)" + nested(512) + "}");
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":2,)" + refused + "}");
  // An id that is itself too deep cannot be repeated: the answer has a null id.
  PeerWrite(R"({"jsonrpc":"2.0","id":)" + nested(100000) + R"(,"method":"echo"})");
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":null,)" + refused + "}");
  // A notification nested a million deep is dropped; the next one arrives.
  PeerWrite(R"({"jsonrpc":"2.0","method":"session/update","params":{"update":{"rawInput":)" + nested(1000000) + "}}}");
  PeerWrite(R"({"jsonrpc":"2.0","method":"after","params":[]})");
  Result<Json> got = Json();
  {
    auto call = CallAsync(got);
    EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":1,"method":"m"})");
    PeerWrite(R"({"jsonrpc":"2.0","id":1,"result":)" + nested(600) + "}");
  }
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Message(), "jsonrpc: message nested deeper than 512 levels");
  EXPECT_TRUE(Is(got.error(), ErrTooDeep));
  std::lock_guard lock(mu);
  EXPECT_EQ(notified, std::vector<std::string>{"after []"});
}

TEST_F(ConnTest, RepliesMatchTheirCallsInAnyOrder) {
  Start();
  Result<Json> first = Json(), second = Json();
  {
    auto a = CallAsync(first);
    // Reading the first request before starting the second call fixes which call has id 1 and
    // which has 2.
    PeerRead();
    auto b = CallAsync(second);
    PeerRead();
    PeerWrite(R"({"jsonrpc":"2.0","id":2,"result":"two"})");
    PeerWrite(R"({"jsonrpc":"2.0","id":1,"result":"one"})");
  }
  EXPECT_EQ(first.value_or(Json()), "one");
  EXPECT_EQ(second.value_or(Json()), "two");
}

// What the callbacks of CallAsync heard, in the order they heard it, and on which thread.
struct Replies {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, Result<Json>>> heard;  // the request's name and its outcome
  std::vector<std::thread::id> threads;

  ReplyFunc For(std::string name) {
    return [this, name](Result<Json> outcome) {
      std::lock_guard lock(mu);
      heard.emplace_back(name, std::move(outcome));
      threads.push_back(std::this_thread::get_id());
      cv.notify_all();
    };
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, 10s, [&] { return heard.size() >= n; });
  }
  std::size_t Count() {
    std::lock_guard lock(mu);
    return heard.size();
  }
};

TEST_F(ConnTest, CallAsyncGivesTheIdAtOnceAndTheAnswerToItsCallback) {
  Start();
  Replies replies;
  const auto never = Conn::Clock::time_point::max();
  auto first = conn_->CallAsync("first", std::nullopt, never, replies.For("first"));
  auto second = conn_->CallAsync("second", Json{{"a", 1}}, never, replies.For("second"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*second, 2);
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":1,"method":"first"})");
  EXPECT_EQ(PeerRead(), R"({"jsonrpc":"2.0","id":2,"method":"second","params":{"a":1}})");
  EXPECT_EQ(replies.Count(), 0u);  // nothing was waited for
  PeerWrite(R"({"jsonrpc":"2.0","id":2,"error":{"code":-32000,"message":"nope"}})");
  PeerWrite(R"({"jsonrpc":"2.0","id":1,"result":[42]})");
  ASSERT_TRUE(replies.WaitFor(2));
  std::lock_guard lock(replies.mu);
  EXPECT_EQ(replies.heard[0].first, "second");
  EXPECT_EQ(replies.heard[0].second.error().Message(), "jsonrpc: peer error -32000: nope");
  EXPECT_EQ(replies.heard[1].first, "first");
  EXPECT_EQ(replies.heard[1].second.value_or(Json()), Json::array({42}));
  // Both were heard on the reading thread.
  EXPECT_EQ(replies.threads[0], runner_.get_id());
  EXPECT_EQ(replies.threads[1], runner_.get_id());
}

// Each way a request can end without its reply is heard once, and a reply that comes after
// is dropped: the deadline, Cancel, and the end of the connection.
TEST_F(ConnTest, CallAsyncEndsOnceByDeadlineCancelOrClose) {
  Start();
  Replies replies;
  const auto never = Conn::Clock::time_point::max();
  auto soon = Conn::Clock::now() + 50ms;
  auto later = conn_->CallAsync("later", std::nullopt, Conn::Clock::now() + 60s, replies.For("later"));
  auto quick = conn_->CallAsync("quick", std::nullopt, soon, replies.For("quick"));
  auto dropped = conn_->CallAsync("dropped", std::nullopt, never, replies.For("dropped"));
  auto open = conn_->CallAsync("open", std::nullopt, never, replies.For("open"));
  ASSERT_TRUE(later && quick && dropped && open);
  for (int i = 0; i < 4; ++i) PeerRead();

  ASSERT_TRUE(replies.WaitFor(1));
  EXPECT_GE(Conn::Clock::now(), soon);
  EXPECT_TRUE(conn_->Cancel(*dropped));
  EXPECT_FALSE(conn_->Cancel(*dropped));  // no longer waiting
  EXPECT_FALSE(conn_->Cancel(*quick));
  ASSERT_TRUE(replies.WaitFor(2));
  // The late replies go nowhere; the one still waiting gets its own.
  PeerWrite(R"({"jsonrpc":"2.0","id":2,"result":"late"})");
  PeerWrite(R"({"jsonrpc":"2.0","id":3,"result":"late"})");
  PeerWrite(R"({"jsonrpc":"2.0","id":4,"result":"on time"})");
  ASSERT_TRUE(replies.WaitFor(3));
  PeerHangUp();
  ASSERT_TRUE(replies.WaitFor(4));
  runner_.join();
  std::lock_guard lock(replies.mu);
  ASSERT_EQ(replies.heard.size(), 4u);
  EXPECT_EQ(replies.heard[0].first, "quick");
  EXPECT_TRUE(Is(replies.heard[0].second.error(), ErrDeadlineExceeded));
  EXPECT_EQ(replies.heard[1].first, "dropped");
  EXPECT_TRUE(Is(replies.heard[1].second.error(), ErrCanceled));
  EXPECT_EQ(replies.heard[2].first, "open");
  EXPECT_EQ(replies.heard[2].second.value_or(Json()), "on time");
  EXPECT_EQ(replies.heard[3].first, "later");
  EXPECT_TRUE(Is(replies.heard[3].second.error(), ErrClosed));

  // Once closed, nothing is sent and the callback is never called.
  bool called = false;
  auto refused = conn_->CallAsync("after", std::nullopt, never, [&](Result<Json>) { called = true; });
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Is(refused.error(), ErrClosed));
  EXPECT_FALSE(called);
  conn_.reset();
}

// Several threads call at once through one connection; each caller gets its own answer.
TEST_F(ConnTest, ConcurrentCallersGetTheirOwnReplies) {
  Start();
  constexpr int callers = 8, rounds = 25;
  std::jthread peer([this] {
    // Reads 8 * 25 = 200 requests and returns each one's params as its result.
    for (int i = 0; i < callers * rounds; ++i) {
      Json r = Json::parse(PeerRead());
      PeerWrite(Json{{"jsonrpc", "2.0"}, {"id", r["id"]}, {"result", r["params"]}}.dump());
    }
  });
  std::vector<std::jthread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < callers; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        // Each pair of caller and round occurs once, so a reply handed to the wrong caller would
        // not compare equal.
        Json params = {{"caller", t}, {"round", i}};
        auto got = conn_->Call(Context::Background().WithTimeout(10s), "echo", params);
        if (got && *got == params) ++good;
      }
    });
  }
  // Destroying the threads joins them, so good is final before it is compared.
  threads.clear();
  peer.join();
  EXPECT_EQ(good.load(), callers * rounds);
}

}  // namespace
}  // namespace zg::jsonrpc
