// Agent windows in the application: opening, the permission queue and dialog, the agents' file
// requests served from the open buffers, the commands they run in terminal windows, and the
// status report.

#include <future>
#include <stdexcept>
#include <thread>

#include "app/agent_terminals.hpp"
#include "app/test_support.hpp"
#include "jsonrpc/response_error.hpp"
#include "platform/files.hpp"
#include "ui/button.hpp"
#include "ui/draw.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

// A permission whose answer is recorded.
struct Asked {
  // Shared by pointer with each responder Make builds, so answers land in one list in the order
  // they are given, and a responder that outlives this object still has somewhere to write.
  std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
  acp::Permission Make(std::string title, std::vector<acp::PermissionOption> options) const {
    return acp::Permission(std::move(title), "", std::move(options), [a = answers](const Json& result) {
      const Json& outcome = result["outcome"];
      // Joined as outcome:option id with absent fields read as empty, so choosing "no" records
      // "selected:no" and a cancelled request, which names no option, records "cancelled:".
      a->push_back(outcome.value("outcome", "") + ":" + outcome.value("optionId", ""));
    });
  }
};

// The order matters to the tests that walk the buttons with Tab, and the kinds matter to those
// that press Enter or Esc: "yes" is the one allow_once and "no" the one reject_once.
const std::vector<acp::PermissionOption> allowOrReject{
    {"yes", "Allow", "allow_once"}, {"no", "Reject", "reject_once"}, {"always", "Always", "allow_always"}};

class Agents : public AppFixture {
 protected:
  // The file watcher would see the new file within a second; the test does not wait for it.
  void writeAgents(const std::string& toml) {
    write(".zarvo-golo/acp.toml", toml);
    app_->reloadChangedFiles();
  }
};

// The quote inside the name has to come out escaped in the message. Agent A is configured so that
// the lookup fails on the name and not on an empty list.
TEST_F(Agents, UnknownAgentIsNamedQuoted) {
  writeAgents("[[agent]]\nname = \"A\"\ncommand = \"true\"\n");
  app_->agents().NewAgent("B\"x");
  run();
  EXPECT_EQ(modalTitle(), "Agents");
  EXPECT_TRUE(screenHas("No agent called \"B\\\"x\" is configured."));
  EXPECT_TRUE(app_->desktop().Windows().empty());
}

// No agent window is open here, so the owners 1 and 2 are mere keys of the queue, and a request is
// still asked when its owner has no window.
TEST_F(Agents, PermissionsAreAskedOneAtATimeAndEscRejects) {
  Asked asked;
  app_->agents().recordPermission(1, asked.Make("first", allowOrReject));
  app_->agents().recordPermission(2, asked.Make("second", {{"a", "Allow", "allow_once"}, {"b", "Deny", "reject_always"}}));
  app_->agents().recordPermission(2, asked.Make("third", {}));
  // recordPermission only queues; the dialog appears once the loop turns. That is why each answer
  // below is followed by run() before the next question is looked for.
  run();
  ASSERT_EQ(app_->modalCount(), 1u);
  EXPECT_TRUE(screenHas("first"));
  key(Key::Esc);  // the reject_once option
  run();
  ASSERT_EQ(app_->modalCount(), 1u);
  EXPECT_TRUE(screenHas("second"));
  key(Key::Esc);  // no reject_once: the last option
  run();
  // The third has no options: answered at once, no dialog.
  EXPECT_EQ(app_->modalCount(), 0u);
  // The order shows the queue is first in, first out across owners: "no" for the first, "b" for
  // the second, and a cancel for the third, which had nothing to choose from.
  EXPECT_EQ(*asked.answers, (std::vector<std::string>{"selected:no", "selected:b", "cancelled:"}));
}

TEST_F(Agents, PressingAButtonAnswersItsOption) {
  Asked asked;
  app_->agents().recordPermission(1, asked.Make("", allowOrReject));
  run();
  // An empty title is replaced by this sentence, so the user never faces a question without words.
  EXPECT_TRUE(screenHas("The agent wants to act"));
  key(Key::Tab);  // from the question to Allow, Reject and Always
  key(Key::Tab);
  key(Key::Tab);
  key(Key::Enter);
  run();
  EXPECT_EQ(*asked.answers, (std::vector<std::string>{"selected:always"}));
}

TEST_F(Agents, ClosingAWindowCancelsOnlyItsWaitingPermissions) {
  Asked asked;
  app_->agents().recordPermission(1, asked.Make("one", allowOrReject));
  app_->agents().recordPermission(2, asked.Make("two", allowOrReject));
  app_->agents().recordPermission(1, asked.Make("three", allowOrReject));
  // Turning the loop takes "one" out of the waiting queue and into a dialog, which is what puts it
  // out of reach of the drop that follows.
  run();  // "one" is being asked
  app_->agents().dropPermissionsOf(1);
  // Owner 1 has two requests, but one cancel is recorded: "three" was still waiting, while "one"
  // stays on the screen for the user to answer.
  EXPECT_EQ(*asked.answers, (std::vector<std::string>{"cancelled:"}));
  // This answers "one" and frees the queue. The next waiting request is "two", because "three" has
  // gone and owner 2 was not touched by the drop.
  key(Key::Enter);
  run();
  EXPECT_TRUE(screenHas("two"));
}

TEST(PermissionDialog, WidthFollowsTheButtons) {
  // Each name doubles as option id and label, and all share one kind, so the labels alone decide
  // the widths measured below.
  auto options = [](std::vector<std::string> names) {
    std::vector<acp::PermissionOption> out;
    for (auto& n : names) out.push_back({n, n, "allow_once"});
    return out;
  };
  struct Case {
    std::vector<std::string> names;
    int width;
  };
  // Four buttons 11 wide, plus three gaps of 2: 50; the dialog is 6 wider.
  const Case cases[] = {{{"Allow 1", "Allow 2", "Deny 11", "Deny 22"}, 56}, {{"Yes", "No"}, 48}};
  // "Yes" and "No" need far less than 48 columns, so the second case checks the least width of the
  // dialog, where the first checks growth with the buttons.
  for (const auto& c : cases) {
    acp::Permission p("title", "detail", options(c.names), [](const Json&) {});
    auto d = permissionDialog("Helper", p, {0, 0, 80, 25}, std::make_shared<std::string>());
    EXPECT_EQ(d->Title(), "Agent — Helper");
    EXPECT_EQ(d->Bounds().W, c.width);
    EXPECT_EQ(d->Bounds().H, 9);  // title, empty line, detail
    // The dialog is centred on the 80 columns: 56 wide starts at 12, 48 wide starts at 16.
    EXPECT_EQ(d->Bounds().X, (80 - c.width) / 2);
  }
  // A long title is cut with an ellipsis to fit.
  acp::Permission p(std::string(100, 'x'), "", options({"Yes"}), [](const Json&) {});
  auto d = permissionDialog("", p, {0, 0, 80, 25}, std::make_shared<std::string>());
  // Without a detail both that line and the empty line above it go, 9 - 2 = 7. A title that
  // wrapped instead of being cut would make the dialog taller.
  EXPECT_EQ(d->Bounds().H, 7);
}

TEST_F(Agents, EnterTakesTheOnceOptionNeverALastingOne) {
  struct Case {
    std::vector<acp::PermissionOption> options;
    std::string want;
  };
  // In the first two cases the lasting option comes first, so taking the first button would fail.
  // Enter prefers allow_once wherever it stands; without one it falls to reject_once, even though
  // that turns the request down.
  const Case cases[] = {
      {{{"always", "Always Allow", "allow_always"}, {"once", "Allow", "allow_once"}, {"no", "Reject", "reject_once"}},
       "selected:once"},
      {{{"always", "Yes, always", "allow_always"}, {"no", "No", "reject_once"}}, "selected:no"},
      // With nothing safe to take, Enter takes nothing; Esc still rejects.
      {{{"always", "Always", "allow_always"}, {"never", "Never", "reject_always"}}, ""},
  };
  for (const Case& c : cases) {
    Asked asked;
    app_->agents().recordPermission(1, asked.Make("Edit", c.options));
    run();
    key(Key::Enter);
    run();
    // An empty want means Enter must leave the dialog open and unanswered. The Esc that follows
    // also closes it, so the next case starts with no dialog on the screen.
    if (c.want.empty()) {
      EXPECT_TRUE(asked.answers->empty());
      key(Key::Esc);
      run();
      // There is no reject_once here, so Esc settles for the reject_always option, which is also
      // the last one.
      EXPECT_EQ(*asked.answers, std::vector<std::string>{"selected:never"});
    } else {
      EXPECT_EQ(*asked.answers, std::vector<std::string>{c.want});
    }
    EXPECT_EQ(app_->modalCount(), 0u);
  }
}

// A permission can carry a command, a diff, plain text and file positions at once; all of them
// have to be visible before the user answers.
TEST_F(Agents, ThePermissionShowsTheDiffTheCommandAndThePlaces) {
  Asked asked;
  acp::Permission p = asked.Make("Edit main.golo", allowOrReject);
  p.Detail = "tee 'a b'";
  std::string old, now;
  for (int i = 1; i <= 60; ++i) {
    old += "line " + std::to_string(i) + "\n";
    now += (i == 30 ? "changed " : "line ") + std::to_string(i) + "\n";
  }
  p.Content = {{.Type = "diff", .Path = path("main.golo"), .OldText = old, .HasOldText = true, .NewText = now},
               {.Type = "content", .Content = {.Type = "text", .Text = "Because the test fails."}}};
  // Line numbers in a location count from 0 and are shown counting from 1, so 29 is displayed as
  // ":30".
  p.Locations = {{path("main.golo"), 29}};
  app_->agents().recordPermission(1, p);
  run();
  EXPECT_TRUE(screenHas("Edit main.golo"));
  EXPECT_TRUE(screenHas("  tee 'a b'"));
  // The count of removed lines is written with the minus sign U+2212, not with a hyphen, so a
  // search for "-1" would not match.
  EXPECT_TRUE(screenHas("main.golo  +1 \u22121"));
  EXPECT_TRUE(screenHas("@@ -27,7 +27,7 @@"));
  EXPECT_TRUE(screenHas("-line 30"));
  EXPECT_TRUE(screenHas("+changed 30"));
  EXPECT_TRUE(screenHas("Because the test fails."));
  EXPECT_TRUE(screenHas("at " + path("main.golo") + ":30"));
  key(Key::Enter);
  run();
  EXPECT_EQ(*asked.answers, std::vector<std::string>{"selected:yes"});
}

TEST(PermissionDialog, ButtonsThatDoNotFitWrapOrShortenKeepingHotLettersApart) {
  std::vector<acp::PermissionOption> options{
      {"a", "Always Allow in project: tee *", "allow_always"},
      {"b", "Allow once", "allow_once"},
      {"c", "No, and tell Claude what to do differently", "reject_once"},
      {"d", std::string(80, 'z'), "reject_always"}};
  acp::Permission p("Run tee", "", options, [](const Json&) {});
  auto d = permissionDialog("Helper", p, {0, 0, 60, 25}, std::make_shared<std::string>());
  const ui::Rect box = d->Bounds();
  // The screen is 60 wide, so a box of at most 56 leaves at least two columns free on either side
  // when centred.
  EXPECT_LE(box.W, 56);
  std::vector<std::string> labels;
  // Collects the hot letters met so far. Two buttons with the same letter would make one of them
  // unreachable by key, so each new letter must be missing from this string.
  std::u32string hot;
  for (const auto& c : d->Controls()) {
    auto* b = dynamic_cast<ui::Button*>(c.get());
    if (!b) continue;
    ui::Rect r = b->Bounds();
    // Column box.X and the last column belong to the frame, as does the bottom row. A button has
    // to stay inside them whichever row it was wrapped to.
    EXPECT_GE(r.X, box.X + 1);
    EXPECT_LE(r.X + r.W, box.X + box.W - 1) << b->Label();
    EXPECT_LT(r.Y, box.Y + box.H - 1);
    labels.push_back(b->Label());
    char32_t letter = ui::SplitHotKey(b->Label()).rune;
    EXPECT_NE(letter, 0) << b->Label();
    EXPECT_EQ(hot.find(letter), std::u32string::npos) << b->Label();
    hot += letter;
  }
  ASSERT_EQ(labels.size(), 4u);
  // Eighty letters cannot fit a box of at most 56 even on a row of their own, so this label has to
  // be shortened, and it must still keep a hot letter.
  EXPECT_TRUE(labels[3].ends_with("…")) << labels[3];
}

TEST_F(Agents, PathsOutOfBoundsAreAskedAboutWhole) {
  write("inside.golo", "in\n");
  zg::testing::TempDir elsewhere("agent-outside");
  elsewhere.Write("secret.txt", "secret\n");
  // Resolved up front so that the path asked for and the one matched literally in the dialog and
  // the error are the same, even where the temporary directory is reached through a link.
  const std::string outside = CanonicalPath(elsewhere.Join("secret.txt"));
  Context ctx;
  // A file request blocks its thread until the loop serves it, so it runs on another thread while
  // this one turns the loop. It stops at a dialog too, since the answer cannot come before a key
  // is pressed, and therefore returns the future and not the result.
  auto served = [&](auto request) {
    auto answer = std::async(std::launch::async, request);
    EXPECT_TRUE(turnUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready || app_->modalCount() > 0; }));
    return answer;
  };
  // Called after the key press. The request may need further turns of the loop to be served, so
  // calling get() straight away could wait forever.
  auto finish = [&](std::future<Result<std::string>>& answer) {
    EXPECT_TRUE(turnUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  };
  // The path is captured by value because the request may still be running, held up by a dialog,
  // after this lambda has returned and its argument is gone. Owner 7 has no window; it is the key
  // under which a lasting permission is remembered.
  auto read = [&](const std::string& p) { return served([&, p] { return app_->agents().ReadForAgent(ctx, 7, p); }); };

  // A path inside the project is served without a question.
  auto in = read(path("inside.golo"));
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(finish(in).value_or(""), "in\n");

  // Allowed once: asked again the next time.
  auto once = read(outside);
  ASSERT_EQ(app_->modalCount(), 1u);
  EXPECT_TRUE(screenHas("The agent wants to read a file outside the project:"));
  EXPECT_TRUE(screenHas(outside));
  key(Key::Enter);
  EXPECT_EQ(finish(once).value_or(""), "secret\n");
  // Rejected with Esc: the agent hears why.
  auto rejected = read(outside);
  ASSERT_EQ(app_->modalCount(), 1u);
  key(Key::Esc);
  auto no = finish(rejected);
  ASSERT_FALSE(no);
  EXPECT_EQ(no.error().Message(), "the user did not allow the agent to read a file outside the project: " + outside);
  // Allowed for the conversation: not asked again.
  auto lasting = read(outside);
  ASSERT_EQ(app_->modalCount(), 1u);
  altKey(U'f');  // Allow ~f~or this conversation
  EXPECT_TRUE(finish(lasting));
  // Same owner and same path as the request just allowed, so the remembered permission answers it
  // and the loop never shows a dialog.
  auto again = read(outside);
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_TRUE(finish(again));

  // The system's files are asked about each time, with no lasting choice.
  auto environ = read("/proc/self/environ");
  ASSERT_EQ(app_->modalCount(), 1u);
  EXPECT_TRUE(screenHas("among the system's own files"));
  EXPECT_FALSE(screenHas("Allow for this conversation"));
  key(Key::Esc);
  EXPECT_FALSE(finish(environ));
  // A relative path is no path an agent may give.
  auto relative = read("inside.golo");
  auto refused = finish(relative);
  ASSERT_FALSE(refused);
  const jsonrpc::ResponseError* e = jsonrpc::AsResponseError(refused.error());
  ASSERT_NE(e, nullptr);
  // This is the JSON-RPC code for invalid params. The path is refused before any question, so the
  // agent gets a protocol error and the user is not bothered.
  EXPECT_EQ(e->Code, -32602);
  EXPECT_EQ(app_->modalCount(), 0u);
}

TEST_F(Agents, FileRequestsUseTheOpenBuffers) {
  write("edited.golo", "on disk\n");
  write("clean.golo", "clean on disk\n");
  write("target.golo", "before\n");
  app_->Open(path("edited.golo"));
  // The typed text is never saved, so buffer and disk now differ and the read below shows which of
  // the two was used.
  type(U"new ");
  run();
  app_->Open(path("clean.golo"));
  app_->Open(path("target.golo"));
  run();
  Context ctx;
  // ReadFile and WriteFile ask the user nothing, so unlike the permission test this helper can
  // wait for the result itself and return it.
  auto served = [&](auto request) {
    auto answer = std::async(std::launch::async, request);
    EXPECT_TRUE(turnUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  };
  auto edited = served([&] { return app_->agents().ReadFile(ctx, path("edited.golo")); });
  ASSERT_TRUE(edited);
  EXPECT_EQ(*edited, "new on disk\n");
  // ReadFile accepts a relative path and takes it from the project directory; refusing such paths
  // is left to ReadForAgent.
  auto clean = served([&] { return app_->agents().ReadFile(ctx, "clean.golo"); });  // relative path
  ASSERT_TRUE(clean);
  EXPECT_EQ(*clean, "clean on disk\n");
  EXPECT_FALSE(served([&] { return app_->agents().ReadFile(ctx, path("missing.golo")); }));

  EXPECT_TRUE(served([&] { return app_->agents().WriteFile(ctx, path("target.golo"), "after\n"); }));
  // The write changed the buffer and left the disk alone, so the user decides whether the agent's
  // text is saved. The star in the title below marks it as unsaved.
  EXPECT_EQ(read("target.golo"), "before\n");
  auto* v = view();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Buffer().Text(), "after\n");
  EXPECT_EQ(title(), "target.golo *");
  // A single undo restores the whole former text, so the agent's write has to be one edit in the
  // undo history.
  v->Undo();
  EXPECT_EQ(v->Buffer().Text(), "before\n");
  // A path that reaches the open file through a link lands in its buffer too.
  std::filesystem::create_symlink(path("target.golo"), path("alias.golo"));
  EXPECT_TRUE(served([&] { return app_->agents().WriteFile(ctx, path("alias.golo"), "linked\n"); }));
  EXPECT_EQ(v->Buffer().Text(), "linked\n");
  EXPECT_EQ(read("target.golo"), "before\n");

  // No window holds this file, so there is no buffer to change and the text goes straight to disk.
  EXPECT_TRUE(served([&] { return app_->agents().WriteFile(ctx, path("fresh.golo"), "x\n"); }));
  EXPECT_EQ(read("fresh.golo"), "x\n");
}

TEST_F(Agents, FileRequestGivesUpWhenTheSessionCloses) {
  Context closing;
  auto answer = std::async(std::launch::async, [&] { return app_->agents().ReadFile(closing, path("x")); });
  // Waits until the request is queued for the loop without turning the loop, so that the cancel
  // below is sure to hit a caller that is already waiting.
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return app_->waitingPosts() == 1; }));
  closing.Cancel();  // the loop never turned
  auto r = answer.get();
  ASSERT_FALSE(r);
  // The queued closure outlives the request. The calling thread has returned by now, so running
  // the closure must not touch anything that belonged to that call.
  run();  // the abandoned request does nothing
}

// An agent whose first words are the line in file $1; it then appends every line it is sent
// to a log ($2).
constexpr const char* scriptedAgent = R"(
cat "$1"
while read -r l; do printf '%s\n' "$l" >> "$2"; done
)";

// These agents speak first and never look at what they are sent, so a test fixes the whole script
// in advance and reads the application's replies back from the log.
class ScriptedAgents : public Agents {
 protected:
  // Configures agents, each saying its line first.
  void agents(const std::vector<std::pair<std::string, std::string>>& said) {
    write("agent.sh", scriptedAgent);
    std::string toml;
    for (const auto& [name, line] : said) {
      write(name + ".said", line + "\n");
      // The shell takes agent.sh as the script, so the .said file becomes $1 and the .log file $2.
      // Each agent has its own pair, which lets a test tell whose reply it is reading.
      toml += "[[agent]]\nname = \"" + name + "\"\ncommand = \"/bin/sh\"\nargs = [\"" + path("agent.sh") +
              "\", \"" + path(name + ".said") + "\", \"" + path(name + ".log") + "\"]\n";
    }
    writeAgents(toml);
  }
};

TEST_F(ScriptedAgents, ClosingOneAgentWhileAnothersFileRequestWaitsForTheLoop) {
  write("a.txt", "for A\n");
  std::string read = R"({"jsonrpc":"2.0","id":9,"method":"fs/read_text_file","params":{"sessionId":"s","path":")" +
                     path("a.txt") + R"("}})";
  agents({{"A", read}, {"B", read}});
  app_->agents().NewAgent("A");
  app_->agents().NewAgent("B");
  // Both requests wait for the loop, which has not turned yet.
  ASSERT_TRUE(zg::testing::WaitUntil([&] { return app_->waitingPosts() == 2; }))
      << "one request never reached the loop";
  // Closing waits for the threads of the session, and one of them waits for this very loop. Unless
  // closing ends that wait first, the two would block each other for good.
  app_->CloseFile();  // B, the active window: its waiting request gives up
  ASSERT_EQ(app_->desktop().Windows().size(), 1u);
  // Closing B must not take A's request with it: A's content still arrives once the loop turns.
  // The local string named read hides the fixture's method, hence this->.
  EXPECT_TRUE(turnUntil([&] { return this->read("A.log").find("for A") != std::string::npos; }))
      << this->read("A.log");
}

TEST_F(ScriptedAgents, APermissionIsAskedOverTheWindowOfTheAgentThatAsks) {
  agents({{"Asker", R"({"jsonrpc":"2.0","id":7,"method":"session/request_permission","params":{"sessionId":"s",)"
                    R"("toolCall":{"toolCallId":"t","title":"run ls","kind":"execute","status":"pending"},)"
                    R"("options":[{"optionId":"y","name":"Allow","kind":"allow_once"}]}})"},
          {"Quiet", "{}"}});
  app_->agents().NewAgent("Asker");
  // Opened last, so Quiet is the active window when the request arrives. The title check below
  // therefore proves that Asker's window was brought to the front.
  app_->agents().NewAgent("Quiet");
  ASSERT_TRUE(turnUntil([&] { return app_->modalCount() == 1; }));
  EXPECT_EQ(modalTitle(), "Agent — Asker");
  EXPECT_TRUE(title().starts_with("Asker")) << title();
  key(Key::Enter);
  // Follows the answer all the way: the chosen option id has to reach the agent's standard input,
  // not just close the dialog.
  EXPECT_TRUE(turnUntil([&] { return read("Asker.log").find(R"("optionId":"y")") != std::string::npos; }))
      << read("Asker.log");
}

TEST_F(Agents, ProjectFilesSkipGitAndLinks) {
  write("b.golo", "");
  write("a/c.golo", "");
  write(".git/config", "");
  std::filesystem::create_symlink(path("b.golo"), path("link.golo"));
  std::vector<std::string> names;
  for (const auto& m : app_->agents().ProjectFiles()) names.push_back(m.Name);
  // Names are relative to the project and come sorted, which puts "a/c.golo" before "b.golo";
  // Path, checked next, is the full path.
  EXPECT_EQ(names, (std::vector<std::string>{"a/c.golo", "b.golo"}));
  EXPECT_EQ(app_->agents().ProjectFiles()[1].Path, path("b.golo"));
}

TEST_F(Agents, MenuAndReportFollowTheAgentsFile) {
  // The items are built by OnOpen, so the labels are read after calling it; reading them earlier
  // would show the state of the last opening.
  auto agentMenuLabels = [&] {
    auto menus = app_->menu().GetMenus();
    auto m = std::find_if(menus.begin(), menus.end(), [](const auto& m) { return m->Label == "~A~gent"; });
    (*m)->OnOpen();
    std::vector<std::string> labels;
    for (const auto& i : (*m)->Items) labels.push_back(i->Label);
    return labels;
  };
  EXPECT_EQ(agentMenuLabels().front(), "(no agents configured)");
  EXPECT_TRUE(app_->agents().HasNoAgentsFile());
  EXPECT_NE(app_->agents().Report().find("No agents are configured."), std::string::npos);

  writeAgents("[[agent]]\nname = \"Helper\"\ncommand = \"helper\"\nargs = [\"--acp\"]\n");
  EXPECT_EQ(agentMenuLabels().front(), "Helper");
  EXPECT_FALSE(app_->agents().HasNoAgentsFile());
  EXPECT_NE(app_->agents().Report().find("1 configured:\n  Helper\n    helper --acp"), std::string::npos);

  // A file that is there but wrong must not look like a missing one: both the menu and the report
  // say that it could not be read.
  writeAgents("[[agent]]\nbogus = 1\n");
  EXPECT_EQ(agentMenuLabels().front(), "(the agents file has an error)");
  EXPECT_NE(app_->agents().Report().find("The agents could not be read:\n  "), std::string::npos);
}

TEST_F(Agents, AWindowOfAnAgentThatEndsShowsItStoppedWithWhatItSaid) {
  writeAgents(
      "[[agent]]\nname = \"Talker\"\ncommand = \"/bin/sh\"\n"
      "args = [\"-c\", \"for i in $(seq 1 20); do echo line$i >&2; done\"]\n");
  app_->agents().NewAgent("Talker");
  ASSERT_TRUE(turnUntil([&] { return title() == "Talker — stopped"; })) << title();
  std::string report = app_->agents().Report();
  EXPECT_NE(report.find("This window — Talker:\n  stopped: "), std::string::npos) << report;
  // Of the 20 lines the report keeps the last 8, 13 to 20, so line12 must be absent and line20
  // must end the text.
  EXPECT_NE(report.find("What it said on standard error:\n  line13\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("line12\n"), std::string::npos) << report;
  EXPECT_TRUE(report.ends_with("  line20")) << report;
  app_->CloseFile();
  EXPECT_TRUE(app_->desktop().Windows().empty());
}

// Agent terminals.

class AgentTerminals : public ScriptedAgents {
 protected:
  std::shared_ptr<ui::Window> terminalWindow() {
    for (const auto& w : app_->desktop().Windows()) {
      if (dynamic_cast<AgentTerminalPane*>(app_->paneOf(*w))) return w;
    }
    return nullptr;
  }
  std::string terminalTitle() {
    auto w = terminalWindow();
    return w ? w->Title() : "";
  }
  // Returns a reference, so a missing window throws instead of giving null. The reference lasts
  // only as long as the agent's window.
  acp::Session& session(const std::string& agent) {
    for (const auto& w : app_->desktop().Windows()) {
      auto* p = dynamic_cast<AgentPane*>(app_->paneOf(*w));
      if (p && p->Session().Agent().Name == agent) return p->Session();
    }
    throw std::runtime_error("no window of " + agent);
  }
};

// The pieces are pasted in unescaped: command must be valid inside a JSON string, args must be a
// JSON array, and more, when given, has to begin with a comma.
std::string createRequest(const std::string& command, const std::string& args, const std::string& more = "") {
  return R"({"jsonrpc":"2.0","id":1,"method":"terminal/create","params":{"sessionId":"s","command":")" + command +
         R"(","args":)" + args + more + "}}";
}

TEST_F(AgentTerminals, ACommandRunsInAWindowBehindTheConversationAndItsEndReachesTheAgent) {
  write("sub/marker.txt", "");
  // The script sends everything without reading replies, so it has to name "term-1" before the
  // terminal exists. It relies on the first terminal of a conversation getting that id, which the
  // log is checked for further down.
  agents({{"Runner",
           R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"s","update":{"sessionUpdate":"tool_call",)"
           R"("toolCallId":"t1","title":"Run it","content":[{"type":"terminal","terminalId":"term-1"}]}}})"
           "\n" +
               createRequest("/bin/sh", R"(["-c","echo hi; echo $GREETING; ls; exit 3"])",
                             R"(,"env":[{"name":"GREETING","value":"hello"}],"cwd":"sub")") +
               "\n"
               R"({"jsonrpc":"2.0","id":2,"method":"terminal/wait_for_exit","params":{"sessionId":"s","terminalId":"term-1"}})"}});
  app_->agents().NewAgent("Runner");
  ASSERT_TRUE(turnUntil([&] { return terminalTitle().ends_with(" — exit 3"); })) << terminalTitle();
  EXPECT_EQ(terminalTitle(), "Runner: /bin/sh -c echo hi; echo $GREETING; ls; exit 3 — exit 3");
  // The user's window stays the active one.
  EXPECT_TRUE(title().starts_with("Runner")) << title();
  EXPECT_NE(app_->desktop().Active(), terminalWindow());
  EXPECT_TRUE(turnUntil([&] { return read("Runner.log").find(R"({"exitCode":3,"signal":null})") != std::string::npos; }))
      << read("Runner.log");
  EXPECT_NE(read("Runner.log").find(R"({"terminalId":"term-1"})"), std::string::npos);
  // The tool call that embeds the terminal shows its last lines.
  ASSERT_TRUE(turnUntil([&] { return session("Runner").Entries().back().TerminalLines.size() == 3; }));
  EXPECT_EQ(session("Runner").Entries().back().TerminalLines, (std::vector<std::string>{"hi", "hello", "marker.txt"}));
}

TEST_F(AgentTerminals, ClosingTheConversationKillsItsCommandsAndTheirWindowsStay) {
  agents({{"Sleeper", createRequest("sleep", R"(["60"])")}});
  app_->agents().NewAgent("Sleeper");
  ASSERT_TRUE(turnUntil([&] { return terminalWindow() != nullptr; }));
  EXPECT_EQ(terminalTitle(), "Sleeper: sleep 60");
  // The terminal opened behind the conversation, so closing the active window closes the
  // conversation and not the terminal.
  app_->CloseFile();  // the conversation, still the active window
  ASSERT_TRUE(turnUntil([&] { return terminalTitle() == "Sleeper: sleep 60 — signal: killed"; })) << terminalTitle();
  EXPECT_EQ(app_->desktop().Windows().size(), 1u);
}

TEST_F(AgentTerminals, ClosingTheWindowKillsTheCommandAndAProgramThatIsMissingOpensNone) {
  agents({{"Quiet", "{}"}});
  app_->agents().NewAgent("Quiet");
  run();
  Context closing;
  auto open = [&](std::string program, std::vector<std::string> args, std::shared_ptr<acp::AgentTerminal> terminal) {
    acp::TerminalCommand command{std::move(program), std::move(args), {}, dir_};
    // The references captured here stay valid because the result is collected before the helper
    // returns.
    auto answer = std::async(std::launch::async, [&] { return app_->agents().OpenTerminal(closing, 1, command, terminal); });
    EXPECT_TRUE(turnUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
  };
  auto missing = std::make_shared<acp::AgentTerminal>("term-1", 100);
  auto failed = open("zg-no-such-program", {}, missing);
  ASSERT_FALSE(failed);
  // The failure goes back to the agent as the error of its request; the checks below make sure
  // that the user sees neither a new window nor a message box.
  EXPECT_EQ(failed.error().Message(), "zg-no-such-program: executable file not found in $PATH");
  EXPECT_EQ(app_->desktop().Windows().size(), 1u);
  EXPECT_EQ(app_->modalCount(), 0u);

  auto sleeper = std::make_shared<acp::AgentTerminal>("term-2", 100);
  // With exec, sleep takes the place of the shell, so the kill ends the command itself. The echoed
  // word tells the test that the command is really running before the window is closed.
  ASSERT_TRUE(open("/bin/sh", {"-c", "echo started; exec sleep 60"}, sleeper));
  ASSERT_TRUE(turnUntil([&] { return sleeper->Output().Output == "started\n"; })) << sleeper->Output().Output;
  EXPECT_FALSE(sleeper->Output().Exit);
  // CloseFile acts on the active window, and the terminal was opened behind it, so it needs the
  // focus first.
  app_->desktop().Focus(terminalWindow());
  app_->CloseFile();
  EXPECT_EQ(terminalWindow(), nullptr);
  // Read without turning the loop again: by the time the window is closed, the end of the command
  // must already be recorded, or an agent waiting for it would hear nothing.
  auto exit = sleeper->Output().Exit;
  ASSERT_TRUE(exit);
  EXPECT_NE(exit->Signal, 0);
}

}  // namespace
}  // namespace zg::app
