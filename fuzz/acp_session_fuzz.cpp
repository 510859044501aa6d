// Arbitrary agent output, lines of JSON and garbage, into an agent session's reading loop and,
// line by line, into a transcript that is then rendered: whatever the agent sends, nothing may
// crash, every entry's text stays within its cap, and the session shuts down cleanly.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "acp/render.hpp"
#include "acp/session.hpp"
#include "acp/transcript.hpp"
#include "jsonrpc/test_support.hpp"
#include "platform/json.hpp"

namespace {

using namespace zg;
using namespace std::chrono_literals;

// A first chunk is kept whole, so only an input shorter than the cap proves that appending
// kept every text within it.
void checkCapped(const std::vector<acp::Entry>& entries, std::size_t inputSize) {
  if (inputSize >= acp::MaxEntryBytes) return;
  for (const acp::Entry& e : entries) {
    if (e.Text.size() > acp::MaxEntryBytes + acp::TruncatedMarker.size()) std::abort();
  }
}

void render(const std::vector<acp::Entry>& entries, std::string_view agentName, int width) {
  std::vector<acp::Line> lines = acp::Lines(entries, agentName, width);
  int region = -1;
  for (const acp::Line& line : lines) {
    if (line.Region < region) std::abort();  // regions only count up
    region = line.Region;
  }
}

// Each line that reads as a session/update notification (or as its params) goes straight to a
// transcript, so updates are exercised even after a line that ends the session's connection.
void replayIntoTranscript(std::string_view input) {
  const std::size_t size = input.size();
  acp::Transcript transcript;
  transcript.SetAgentName("Fuzz");
  // A reader's copy and its rendering, kept up to date line by line as a view keeps them.
  acp::TranscriptCopy copy;
  acp::RenderedLines rendered;
  while (!input.empty()) {
    std::size_t nl = input.find('\n');
    std::string_view line = input.substr(0, nl);
    input = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
    auto json = ParseJson(line);
    if (!json) {
      // Not JSON: a user's or the editor's text, which renders as prose.
      transcript.AddUser("You", std::string(line));
      (void)acp::SplitBlocks(line);
      continue;
    }
    const Json& params = json->is_object() && json->contains("params") ? (*json)["params"] : *json;
    if (auto n = acp::DecodeSessionNotification(params)) transcript.Apply(n->Update);
    // Whatever a reply holds, as a session's setup, a list of conversations, or options.
    const Json& result = json->is_object() && json->contains("result") ? (*json)["result"] : *json;
    (void)acp::DecodeSessionSetup(result);
    (void)acp::DecodeListSessionsResult(result);
    (void)acp::DecodeInitializeResult(result);
    (void)acp::Abilities(result);
    if (result.is_object() && result.contains("configOptions")) (void)acp::DecodeConfigOptions(result["configOptions"]);
    if (auto p = acp::DecodeRequestPermissionParams(params)) {
      transcript.Apply(p->ToolCall.AsUpdate());
      (void)acp::DecodeLocations(p->ToolCall.Locations);
    }
    transcript.Refresh(copy);
    rendered.Update(copy, 40);
  }
  checkCapped(transcript.Entries(), size);
  for (int width : {1, 3, 17, 80}) render(transcript.Entries(), transcript.AgentName(), width);
  transcript.Refresh(copy);
  rendered.Update(copy, 40);
  if (rendered.All().size() != acp::Lines(transcript.Entries(), transcript.AgentName(), 40).size()) std::abort();
}

void runSession(std::string_view data) {
  // The agent's output is the input; what the editor writes is kept and dropped with it.
  auto input = std::make_shared<jsonrpc::testing::BytesStream>(std::string(data), data.size());
  acp::Options options;
  options.Client = {"zarvo-golo", "Zarvo Golo", ""};
  int answers = 0;
  options.OnPermission = [&answers](acp::Permission p) {
    // Alternate the two answers and answer twice: only the first may be sent.
    if (answers++ % 2 == 0) {
      p.Answer(p.RejectOption());
    } else {
      p.Cancel();
    }
    p.Answer("again");
  };
  options.ReadTextFile = [](const Context&, const std::string& path) -> Result<std::string> {
    if (path.empty()) return Fail(Error("no path"));
    return std::string("one\r\ntwo\nthree");
  };
  options.WriteTextFile = [](const Context&, const std::string&, const std::string&) -> Result<void> { return {}; };
  // Every command writes its line and runs until it is killed; one that names no program the
  // machine has cannot start.
  options.CreateTerminal = [](const Context&, const acp::TerminalCommand& command,
                              const std::shared_ptr<acp::AgentTerminal>& terminal) -> Result<void> {
    if (command.Command == "missing") return Fail(Error("missing: executable file not found in $PATH"));
    terminal->Write(command.CommandLine() + "\r\n");
    std::weak_ptr<acp::AgentTerminal> weak = terminal;
    terminal->SetKill([weak] {
      if (auto t = weak.lock()) t->Exited(ExitStatus{.Signal = 9});
    });
    return {};
  };
  options.Handshake = 2s;
  auto session = acp::NewSession(input, "/project", acp::Agent{.Name = "Fuzz", .Command = "fuzz"}, std::move(options));
  // The reading loop ends at the end of the input or at a line it cannot read; either way the
  // session then records why it stopped.
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       !session->Err() && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(50us);
  }
  std::vector<acp::Entry> entries = session->Entries();
  checkCapped(entries, data.size());
  render(entries, session->AgentName(), 40);
  (void)session->Commands();
  (void)session->Unreadable();
  (void)session->Modes();
  (void)session->Models();
  (void)session->ConfigOptions();
  (void)session->AuthMethods();
  session->ShowTerminal("term-1", {"last", "lines"});
  render(session->Entries(), session->AgentName(), 40);
  session.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  replayIntoTranscript(input);
  runSession(input);
  return 0;
}
