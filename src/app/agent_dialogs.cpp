// The permission question and the status report of agent windows.

#include <fmt/format.h>

#include "app/agent_windows.hpp"
#include "platform/unicode.hpp"
#include "ui/button.hpp"
#include "ui/draw.hpp"
#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

constexpr int permissionMinWidth = 48;
constexpr int permissionButtonGap = 2;

// Text cut to fit: longer than `over` characters becomes its first `keep` and "…".
std::string cutText(const std::string& text, int keep, int over) {
  // Works on characters, so one of several bytes is not split. With `keep` one less than `over`, a
  // cut text and its "…" are as long as the longest text left whole.
  std::u32string runes = unicode::Decode(text);
  if (static_cast<int>(runes.size()) <= over) return text;
  runes.resize(static_cast<std::size_t>(std::max(keep, 0)));
  return unicode::Encode(runes) + "…";
}

}  // namespace

// The answer is in `chosen`, not in the dialog's result, as each option's button closes with
// ResultOK. Nothing else here writes `chosen`, so a dialog closed without a button leaves it as it
// was passed in.
std::shared_ptr<ui::Dialog> permissionDialog(const std::string& agent, const acp::Permission& permission,
                                             const ui::Rect& screen, std::shared_ptr<std::string> chosen) {
  int buttons = 0;
  for (const auto& o : permission.Options) buttons += ui::ButtonWidth(o.Name);
  buttons += permissionButtonGap * static_cast<int>(permission.Options.size() - 1);
  // The buttons get 3 columns on either side, within the screen less 4, and the width is at least
  // 48. On 80 columns, buttons of 60 give 66 and buttons of 30 give 48.
  int width = std::min(std::max(screen.W - 4, permissionMinWidth), std::max(buttons + 6, permissionMinWidth));
  // Cut to the labels' width - 6: at 48, a title of 42 characters stays whole and one of 43
  // becomes 41 and "…". The detail gets 2 fewer for its indent.
  std::vector<std::string> lines{
      cutText(permission.Title.empty() ? "The agent wants to act" : permission.Title, width - 7, width - 6)};
  if (!permission.Detail.empty()) {
    lines.push_back("");
    lines.push_back("  " + cutText(permission.Detail, width - 9, width - 8));
  }
  int n = static_cast<int>(lines.size());
  auto d = ui::Dialog::NewDialog(agent.empty() ? "Agent" : "Agent — " + agent);
  // With a detail n is 3: 9 rows, the text from row 2 and the buttons on row 6.
  d->Layout((screen.W - width) / 2, (screen.H - n - 6) / 2, width, n + 6);
  for (int i = 0; i < n; ++i) d->AddAt(ui::Label::NewLabel(lines[static_cast<std::size_t>(i)]), 3, 2 + i, width - 6);
  int x = (width - buttons) / 2;
  // Buttons of 80 in a width of 76 would start at -2, left of the dialog.
  if (x <= 0) x = 1;
  bool first = true;
  for (const auto& o : permission.Options) {
    // The id is copied, as the press comes after `permission` may be gone. It is stored before the
    // close, so that what runs on closing can read it.
    ui::addButton(*d, o.Name, x, n + 3, first, [close = d->Closer(ui::ResultOK), chosen, id = o.OptionID] {
      *chosen = id;
      close();
    });
    x += ui::ButtonWidth(o.Name) + permissionButtonGap;
    first = false;
  }
  return d;
}

std::vector<std::string> sessionReport(const acp::Session& s) {
  std::vector<std::string> lines;
  lines.push_back("This window — " + s.Agent().Name + ":");
  acp::Implementation info = s.AgentInfo();
  if (!info.Name.empty()) lines.push_back("  program: " + std::string(unicode::TrimSpace(info.Name + " " + info.Version)));
  // The order matters: an error is reported whatever else the session says, and a running turn
  // only once it is ready.
  if (auto err = s.Err()) {
    lines.push_back("  stopped: " + err->Message());
  } else if (!s.Ready()) {
    lines.push_back("  starting…");
  } else if (s.Running()) {
    lines.push_back("  a turn is running");
  } else {
    lines.push_back("  ready");
  }
  acp::Usage usage = s.Usage();
  if (usage.Size > 0) lines.push_back(fmt::format("  context: {} of {}", usage.Used, usage.Size));
  if (auto n = s.Unknown(); n > 0) lines.push_back(fmt::format("  {} updates this editor does not understand", n));
  if (auto u = s.Unreadable(); !u.empty()) {
    lines.push_back("  the last one it could not read — " + u);
    lines.push_back("  set ZARVO_ACP_TRACE=<file> and start the editor again to see the wire");
  }
  auto commands = s.Commands();
  if (!commands.empty()) {
    lines.push_back("  commands — type / in the box to pick one:");
    for (const auto& c : commands) {
      std::string line = "    /" + c.Name;
      if (!c.Description.empty()) line += " — " + c.Description;
      if (c.InputHint && !c.InputHint->empty()) line += " <" + *c.InputHint + ">";
      lines.push_back(std::move(line));
    }
  }
  auto log = s.Log();
  if (!log.empty()) {
    lines.push_back("");
    lines.push_back("What it said on standard error:");
    // Starts at the last 8 lines: 11 give 3. The condition keeps the unsigned subtraction from
    // wrapping on a shorter log.
    for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) lines.push_back("  " + log[i]);
  }
  return lines;
}

}  // namespace zg::app
