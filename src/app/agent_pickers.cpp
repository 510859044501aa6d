// What a user picks for an agent window from lists: how to log in, the mode, the options and
// model, an earlier conversation; and a tool call's change shown beside its file.

#include <fmt/format.h>

#include "acp/agent.hpp"
#include "app/agent_windows.hpp"
#include "app/read_only_pane.hpp"
#include "platform/files.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// "2026-01-02T03:04:05.678Z" as "2026-01-02 03:04"; other texts as they are.
std::string shortDate(const std::string& when) {
  // The date is characters 0 to 9 and the time 11 to 15. Seconds and zone are dropped without
  // converting the time.
  if (when.size() >= 16 && when[10] == 'T') return when.substr(0, 10) + " " + when.substr(11, 5);
  return when;
}

std::string modeName(const acp::SessionMode& m) { return m.Name.empty() ? m.Id : m.Name; }

}  // namespace

// The common path of the lists here. `chosen` runs only after OK and with an index inside the
// list, so callers index their own copies with it directly, and they must build `items` in the
// same order as those copies.
void AgentWindows::pickChoice(const std::string& title, std::vector<std::string> items, int selected,
                              std::function<void(int)> chosen) {
  // Counted before `items` is moved into the dialog; the callback checks the selection against it.
  const int count = static_cast<int>(items.size());
  auto [dialog, list] = ui::NewChoiceDialog(title, std::move(items), std::max(selected, 0), host_.screenRect());
  host_.pushModal(dialog, [list = list, count, chosen = std::move(chosen)](ui::Result r) {
    // The list is read when the dialog closes, and the range test also covers an empty list or one
    // with nothing selected.
    int i = list->Selected();
    if (r == ui::ResultOK && i >= 0 && i < count) chosen(i);
  });
}

void AgentWindows::PickLogin() {
  if (auto* pane = activePane()) pickLogin(*pane);
}

// Takes the pane as an argument because a session that needs a login asks for its own window,
// which need not be the active one.
void AgentWindows::pickLogin(AgentPane& pane) {
  acp::Session& session = pane.Session();
  std::vector<acp::AuthMethod> methods = session.AuthMethods();
  const std::string agent = session.Agent().Name;
  if (methods.empty()) {
    host_.ShowMessage("Log in", fmt::format("{} offers no way to log in from the editor.", agent));
    return;
  }
  std::vector<std::string> items;
  for (const acp::AuthMethod& m : methods) {
    std::string item = m.Name.empty() ? m.Id : m.Name;
    if (!m.Description.empty()) item += " — " + m.Description;
    items.push_back(std::move(item));
  }
  // The window can close while the dialog is open, so the callback keeps the number and looks the
  // pane up again instead of holding a pointer.
  std::uint64_t id = pane.Id();
  // `methods` is captured by copy: the index refers to the list as it was shown, even if the
  // session's own list changes meanwhile.
  pickChoice("Log in to " + agent, std::move(items), 0, [this, id, methods, agent](int i) {
    auto* p = paneWithId(id);
    if (!p) return;
    const acp::AuthMethod& m = methods[static_cast<std::size_t>(i)];
    // A secret is never asked for nor kept here: the agent reads it from its environment.
    if (m.Type == "env_var") {
      std::string vars;
      for (const std::string& v : m.Vars) vars += (vars.empty() ? "" : ", ") + v;
      if (vars.empty()) vars = "the variable it names";
      host_.ShowMessage("Log in", fmt::format("Set {} in the environment of {} (in the env table of its entry in the "
                                              "agents file, or before starting the editor), then open it again.",
                                              vars, agent));
    } else if (m.Type == "terminal") {
      // This line is only shown for the user to run; nothing is started here.
      std::string line = p->Session().Agent().Command;
      for (const std::string& a : m.Args) line += " " + a;
      host_.ShowMessage("Log in", fmt::format("Run {} in a terminal to log in, then open {} again.", line, agent));
    } else {
      // Any type other than the two above, an empty one included, is handled by the agent itself.
      p->Session().Authenticate(m.Id);
    }
  });
}

// Modes the session reports directly come first, then the first select option of the "mode"
// category. Only when both are lacking does the user get a message instead of a list.
void AgentWindows::PickMode() {
  auto* pane = activePane();
  if (!pane) return;
  acp::Session& session = pane->Session();
  std::uint64_t id = pane->Id();
  if (auto modes = session.Modes(); modes && !modes->Available.empty()) {
    std::vector<std::string> items;
    // Stays at the first entry when the current mode is not among the available ones.
    int current = 0;
    for (std::size_t i = 0; i < modes->Available.size(); ++i) {
      const acp::SessionMode& m = modes->Available[i];
      items.push_back(m.Description.empty() ? modeName(m) : modeName(m) + " — " + m.Description);
      if (m.Id == modes->Current) current = static_cast<int>(i);
    }
    // The captured `modes` is a copy, so the index still points at the entry the user saw.
    pickChoice("Mode", std::move(items), current, [this, id, modes](int i) {
      if (auto* p = paneWithId(id)) p->Session().SetMode(modes->Available[static_cast<std::size_t>(i)].Id);
    });
    return;
  }
  // Agents that offer their modes as an option of the "mode" category.
  for (const acp::ConfigOption& o : session.ConfigOptions()) {
    if (o.Category == "mode" && o.Type == "select") {
      std::vector<std::string> items;
      int current = 0;
      for (std::size_t i = 0; i < o.Choices.size(); ++i) {
        items.push_back(o.Choices[i].Name.empty() ? o.Choices[i].Value : o.Choices[i].Name);
        if (o.Choices[i].Value == o.Current) current = static_cast<int>(i);
      }
      // `o` is a reference into the loop's range, but the capture copies the option, which
      // therefore outlives the loop until the dialog is answered.
      pickChoice(o.Name.empty() ? "Mode" : o.Name, std::move(items), current, [this, id, o](int i) {
        if (auto* p = paneWithId(id)) p->Session().SetConfigOption(o, o.Choices[static_cast<std::size_t>(i)].Value);
      });
      return;
    }
  }
  host_.Message(session.Agent().Name + " offers no modes.");
}

void AgentWindows::PickOption() {
  auto* pane = activePane();
  if (!pane) return;
  acp::Session& session = pane->Session();
  std::uint64_t id = pane->Id();
  std::vector<acp::ConfigOption> options = session.ConfigOptions();
  std::optional<acp::ModeState> models = session.Models();
  // One row for each option, in order, then the model row if there are models. With three options
  // the rows 0 to 2 are options and row 3 is the model; the callback relies on this layout.
  std::vector<std::string> items;
  for (const acp::ConfigOption& o : options) {
    std::string value = o.Type == "boolean" ? (o.On ? "on" : "off") : o.CurrentName();
    items.push_back(fmt::format("{}: {}", o.Name.empty() ? o.Id : o.Name, value));
  }
  if (models) {
    // The bare id is shown when no available model matches it.
    std::string current = models->Current;
    for (const acp::SessionMode& m : models->Available) {
      if (m.Id == models->Current) current = modeName(m);
    }
    items.push_back("Model: " + current);
  }
  if (items.empty()) {
    host_.Message(session.Agent().Name + " offers no options.");
    return;
  }
  pickChoice("Options", std::move(items), 0, [this, id, options, models](int i) {
    // The index can equal the option count only when the model row was added, so `models` holds a
    // value in this branch.
    if (static_cast<std::size_t>(i) == options.size()) {
      std::vector<std::string> names;
      int current = 0;
      for (std::size_t k = 0; k < models->Available.size(); ++k) {
        names.push_back(modeName(models->Available[k]));
        if (models->Available[k].Id == models->Current) current = static_cast<int>(k);
      }
      pickChoice("Model", std::move(names), current, [this, id, models](int k) {
        if (auto* p = paneWithId(id)) p->Session().SetModel(models->Available[static_cast<std::size_t>(k)].Id);
      });
      return;
    }
    const acp::ConfigOption& o = options[static_cast<std::size_t>(i)];
    if (o.Type == "boolean") {
      // A switch needs no second list: choosing it flips the value it had when the list was built.
      if (auto* p = paneWithId(id)) p->Session().SetConfigOption(o, !o.On);
      return;
    }
    // Choices of a group are listed under the group's name.
    std::vector<std::string> names;
    int current = 0;
    for (std::size_t k = 0; k < o.Choices.size(); ++k) {
      const acp::ConfigChoice& c = o.Choices[k];
      std::string name = c.Name.empty() ? c.Value : c.Name;
      if (!c.Group.empty()) name = c.Group + " ▸ " + name;
      if (!c.Description.empty()) name += " — " + c.Description;
      names.push_back(std::move(name));
      if (c.Value == o.Current) current = static_cast<int>(k);
    }
    // The option is copied into the second callback, because `options` belongs to the first one,
    // which need not last until the second list is answered.
    pickChoice(o.Name, std::move(names), current, [this, id, o](int k) {
      if (auto* p = paneWithId(id)) p->Session().SetConfigOption(o, o.Choices[static_cast<std::size_t>(k)].Value);
    });
  });
}

// With a list ability the agent is asked for its conversations and the answer fills a dialog
// later. With only load or resume the user types the id, and with none of them there is just a
// message.
void AgentWindows::ResumeConversation() {
  auto* pane = activePane();
  if (!pane) return;
  acp::Session& session = pane->Session();
  acp::SessionAbilities abilities = session.Abilities();
  std::uint64_t id = pane->Id();
  if (!abilities.List) {
    if (!abilities.Load && !abilities.Resume) {
      host_.Message(session.Agent().Name + " cannot reopen its conversations.");
      return;
    }
    // Without a list the user names the conversation.
    auto [dialog, input] = ui::NewPromptDialog("Resume conversation", "Its id:", "", host_.screenRect());
    host_.pushModal(dialog, [this, id, input = input](ui::Result r) {
      std::string text = input->Text();
      if (r != ui::ResultOK || text.empty()) return;
      // A typed id is all that is known here, so the other fields keep their defaults.
      if (auto* p = paneWithId(id)) p->Session().Reopen({.SessionID = text});
    });
    return;
  }
  host_.Message("Asking " + session.Agent().Name + " for its conversations…");
  session.ListSessions([this, id](Result<std::vector<acp::SessionInfo>> listed) {
    // The answer is handed to the loop, where windows and dialogs are handled. The pane is looked
    // up only then, since it may have closed while the agent was answering. `mutable` lets the
    // list be trimmed in place.
    host_.post([this, id, listed = std::move(listed)]() mutable {
      auto* p = paneWithId(id);
      if (!p) return;
      const std::string agent = p->Session().Agent().Name;
      if (!listed) {
        host_.ShowMessage("Resume conversation", fmt::format("{} would not list its conversations: {}", agent,
                                                             listed.error().Message()));
        return;
      }
      if (listed->empty()) {
        host_.ShowMessage("Resume conversation", fmt::format("{} has no earlier conversations in this project.", agent));
        return;
      }
      // The conversation going on in this window is not one to reopen.
      std::string current = p->Session().SessionID();
      std::erase_if(*listed, [&](const acp::SessionInfo& info) { return info.SessionID == current; });
      // A list that held only the current conversation has become empty just now, so the test is
      // repeated before a dialog is built.
      if (listed->empty()) {
        host_.ShowMessage("Resume conversation", fmt::format("{} has no earlier conversations in this project.", agent));
        return;
      }
      std::vector<std::string> items;
      for (const acp::SessionInfo& info : *listed) {
        // A conversation without a title is listed by its id.
        std::string item = info.Title.empty() ? info.SessionID : info.Title;
        if (!info.UpdatedAt.empty()) item += "  " + shortDate(info.UpdatedAt);
        items.push_back(std::move(item));
      }
      pickChoice("Resume conversation", std::move(items), 0, [this, id, all = *listed](int i) {
        if (auto* p = paneWithId(id)) p->Session().Reopen(all[static_cast<std::size_t>(i)]);
      });
    });
  });
}

void AgentWindows::OpenDiff(const acp::FileDiff& diff) {
  ui::Rect area = host_.desktop().Bounds();
  const std::string name = BaseName(diff.Path);
  // A file the change creates has no old text, and its left window is empty.
  auto before = host_.addWindow(ReadOnlyPane::New(host_, diff.OldText.value_or(""), diff.Path,
                                                               name + " (before the change, read-only)"));
  std::shared_ptr<ui::Window> after;
  // A file that exists is opened as itself; otherwise the proposed text stands in for it,
  // read-only.
  if (IsRegularFile(diff.Path)) {
    host_.Open(diff.Path);
    // Open() gives no window back here, so the active one is taken as the result.
    after = host_.desktop().Active();
  } else {
    after = host_.addWindow(ReadOnlyPane::New(host_, diff.NewText, diff.Path, name + " (the change, read-only)"));
  }
  // Side by side: the old text on the left.
  const int half = area.W / 2;
  if (before) before->SetBounds({area.X, area.Y, half, area.H});
  // If opening the file left the old text's window active, `after` is that same window, and the
  // test keeps it from being moved to the right half.
  if (after && after != before) after->SetBounds({area.X + half, area.Y, area.W - half, area.H});
}

}  // namespace zg::app
