// The permission question and the status report of agent windows.

#include <fmt/format.h>

#include "acp/diff.hpp"
#include "acp/render.hpp"
#include "app/agent_windows.hpp"
#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/button.hpp"
#include "ui/draw.hpp"
#include "ui/label.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// The dialog is never narrower than this, even on a screen with fewer columns. The upper limit
// below caps only the width asked for by the content; a long row of buttons can ask for more.
constexpr int permissionMinWidth = 48;
constexpr int permissionMaxWidth = 100;
constexpr int permissionButtonGap = 2;

// Text cut to fit: longer than `over` characters becomes its first `keep` and "…".
std::string cutText(const std::string& text, int keep, int over) {
  // Lengths are counted in decoded characters, so a multi-byte character is never split. With
  // `keep` 4 and `over` 5, "abcde" stays whole and "abcdef" becomes "abcd…", again five
  // characters.
  std::u32string runes = unicode::Decode(text);
  if (static_cast<int>(runes.size()) <= over) return text;
  // A very narrow width can make `keep` negative, and the cast would turn that into a huge size,
  // so it is held at zero.
  runes.resize(static_cast<std::size_t>(std::max(keep, 0)));
  return unicode::Encode(runes) + "…";
}

struct ContentLine {
  std::string text;
  std::string style;  // a theme key, drawn on the dialog's background
};

// What the tool call would do, as the dialog shows it: its title and input, each file it changes
// as a compact diff with its counts, its texts wrapped, and the places it touches.
std::vector<ContentLine> contentLines(const acp::Permission& permission, int width) {
  std::vector<ContentLine> out;
  const std::string label = "dialog.label";
  out.push_back({cutText(permission.Title.empty() ? "The agent wants to act" : permission.Title, width - 1, width), label});
  if (!permission.Detail.empty()) {
    out.push_back({"", label});
    // The two spaces, width - 3 kept characters and the "…" add up to exactly `width`.
    out.push_back({"  " + cutText(permission.Detail, width - 3, width - 2), label});
  }
  for (const acp::ToolCallContent& item : permission.Content) {
    if (item.Type == "diff" && !item.Path.empty()) {
      // A file without an old text is compared with the empty string, so its whole new text counts
      // as added.
      acp::UnifiedDiff diff = acp::CompareTexts(item.HasOldText ? item.OldText : "", item.NewText);
      out.push_back({"", label});
      out.push_back({fmt::format("{}{}  +{} \u2212{}", item.HasOldText ? "" : "new file ", item.Path, diff.Added, diff.Removed),
                     "syntax.type"});
      for (const acp::Hunk& hunk : diff.Hunks) {
        out.push_back({hunk.Header(), "syntax.comment"});
        for (const acp::DiffLine& line : hunk.Lines) {
          // The mark goes back in front of the text as the first column, and it also picks the
          // colour; unchanged lines take the plain label style.
          out.push_back({std::string(1, line.Mark) + line.Text,
                         line.Mark == '+' ? "diff.added" : line.Mark == '-' ? "diff.removed" : label});
        }
      }
    } else if (!item.Content.Text.empty()) {
      out.push_back({"", label});
      for (std::string& line : acp::Wrap(item.Content.Text, width)) out.push_back({std::move(line), label});
    }
  }
  bool first = true;
  for (const acp::Location& at : permission.Locations) {
    if (first) out.push_back({"", label});
    first = false;
    // The stored line counts from zero and the shown one from one: 11 appears as ":12". A location
    // without a line shows its path alone.
    std::string where = at.Line ? fmt::format("{}:{}", at.Path, *at.Line + 1) : at.Path;
    for (std::string& line : acp::Wrap("at " + where, width)) out.push_back({std::move(line), label});
  }
  return out;
}

// The question's content, scrolled with the arrows, the page keys and the wheel while it has
// the focus; Enter goes on to the default button.
class PermissionContent : public ui::FocusBox {
 public:
  explicit PermissionContent(std::vector<ContentLine> lines) : lines_(std::move(lines)) {}

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override {
    ui::Painter p = painter.Sub(bounds_);
    const Style body = theme.Style("dialog.body");
    // The bounds may have changed since the last key, so the offset is brought back into range
    // before any line is indexed with it.
    clampTop();
    const bool scrolls = static_cast<int>(lines_.size()) > bounds_.H;
    // The last column is given up to the scroll bar only when there is one.
    const int width = bounds_.W - (scrolls ? 1 : 0);
    for (int row = 0; row < bounds_.H && top_ + row < static_cast<int>(lines_.size()); ++row) {
      const ContentLine& line = lines_[static_cast<std::size_t>(top_ + row)];
      // Only the foreground comes from the line's own style; the background is replaced so that
      // diff colours sit on the dialog's body.
      p.TextLimited(0, row, width, line.text, theme.Style(line.style).Background(body.bg));
    }
    if (scrolls) {
      ui::DrawVScrollBar(p, bounds_.W - 1, 0, bounds_.H, top_, bounds_.H, static_cast<int>(lines_.size()),
                         {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
    }
  }

  bool HandleKey(const KeyEvent& key) override {
    // A page is one line less than the height, so one line of the old page stays in view. The
    // minimum of 1 keeps the keys working in a box one line high.
    const int page = std::max(bounds_.H - 1, 1);
    switch (key.key) {
      case Key::Up: top_ -= 1; break;
      case Key::Down: top_ += 1; break;
      case Key::PgUp: top_ -= page; break;
      case Key::PgDn: top_ += page; break;
      case Key::Home: top_ = 0; break;
      // This is past the last valid offset on purpose; clampTop() below brings it back to the last
      // full page.
      case Key::End: top_ = static_cast<int>(lines_.size()); break;
      default: return false;
    }
    clampTop();
    return true;
  }

  bool HandleMouse(const MouseEvent& event) override {
    if (!hit(event)) return false;
    if (event.buttons & WheelUp) top_ -= 3;
    if (event.buttons & WheelDown) top_ += 3;
    clampTop();
    return true;
  }

 private:
  // The inner max keeps the upper bound at zero or more, because std::clamp needs its low bound
  // not above its high one. Content that fits is thus pinned to the top.
  void clampTop() { top_ = std::clamp(top_, 0, std::max(static_cast<int>(lines_.size()) - bounds_.H, 0)); }

  std::vector<ContentLine> lines_;
  int top_ = 0;
};

// Button labels from the agent's option names: a hot letter each, unique among them, and a
// name too long for the row cut short with "…".
std::vector<std::string> buttonLabels(const std::vector<acp::PermissionOption>& options, int rowWidth) {
  std::vector<std::string> labels;
  std::u32string used;
  for (const acp::PermissionOption& o : options) {
    std::u32string name;
    // "~" encloses the hot letter in a label, so those in the agent's own text are dropped first.
    for (char32_t c : unicode::Decode(o.Name)) {
      if (c != U'~') name += c;
    }
    // At least 2, so that a shortened name still keeps one character before its "…".
    const std::size_t room = static_cast<std::size_t>(std::max(rowWidth - 4, 2));
    if (name.size() > room) {
      name.resize(room - 1);
      name += U'…';
    }
    // The first letter of a word that no button before has, else any such letter.
    std::size_t hot = std::u32string::npos;
    // The first pass accepts only letters that start a word, the second any letter. For "Allow
    // once" and then "Allow always", the first takes "a"; the second finds both its word starts
    // used and becomes "A~l~low always".
    for (bool wordStarts : {true, false}) {
      for (std::size_t i = 0; i < name.size() && hot == std::u32string::npos; ++i) {
        bool start = i == 0 || !unicode::IsLetter(name[i - 1]);
        if (unicode::IsLetter(name[i]) && (start || !wordStarts) &&
            used.find(unicode::ToLower(name[i])) == std::u32string::npos) {
          hot = i;
        }
      }
    }
    // Kept in lower case, as the search above compares, so "A" and "a" count as the same hot
    // letter.
    if (hot != std::u32string::npos) used += unicode::ToLower(name[hot]);
    std::u32string label = name;
    // When every letter of the name is taken the label stays without a hot letter, and the button
    // is still made.
    if (hot != std::u32string::npos) label = name.substr(0, hot) + U'~' + name[hot] + U'~' + name.substr(hot + 1);
    labels.push_back(unicode::Encode(label));
  }
  return labels;
}

// The buttons laid out in rows that fit rowWidth, each row centred: a row and a column for each.
std::vector<std::pair<int, int>> buttonPlaces(const std::vector<std::string>& labels, int rowWidth) {
  std::vector<std::pair<int, int>> places;
  // The index of the first button of each row; the total count is added at the end, so row r runs
  // from entry r up to entry r + 1.
  std::vector<std::size_t> rowStarts{0};
  int used = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    int w = ui::ButtonWidth(labels[i]);
    // The first test keeps a button wider than the row in a row of its own instead of leaving an
    // empty row before it. With widths 10, 12, 10 and a row of 30, two buttons use 24 and the
    // third would need 36, so it starts row 1.
    if (i > rowStarts.back() && used + permissionButtonGap + w > rowWidth) {
      rowStarts.push_back(i);
      used = 0;
    }
    used += (i > rowStarts.back() ? permissionButtonGap : 0) + w;
  }
  rowStarts.push_back(labels.size());
  for (std::size_t r = 0; r + 1 < rowStarts.size(); ++r) {
    int width = 0;
    for (std::size_t i = rowStarts[r]; i < rowStarts[r + 1]; ++i) {
      width += ui::ButtonWidth(labels[i]) + (i > rowStarts[r] ? permissionButtonGap : 0);
    }
    // In that example row 0 is 24 wide and starts at column 3, its second button at 15, and row 1
    // starts at column 10. A row too wide to centre starts at 0.
    int x = std::max((rowWidth - width) / 2, 0);
    for (std::size_t i = rowStarts[r]; i < rowStarts[r + 1]; ++i) {
      places.emplace_back(static_cast<int>(r), x);
      x += ui::ButtonWidth(labels[i]) + permissionButtonGap;
    }
  }
  return places;
}

}  // namespace

// The pressed button leaves its option's id in `chosen`. It stays as the caller set it when the
// dialog closes in another way, so a caller that passes an empty string can tell the two apart.
std::shared_ptr<ui::Dialog> permissionDialog(const std::string& agent, const acp::Permission& permission,
                                             const ui::Rect& screen, std::shared_ptr<std::string> chosen) {
  int buttons = 0;
  // Measured from the plain names, since the final labels depend on the width that is being worked
  // out here.
  for (const auto& o : permission.Options) buttons += ui::ButtonWidth(o.Name);
  buttons += permissionButtonGap * std::max(static_cast<int>(permission.Options.size()) - 1, 0);
  // Wide enough for the buttons in one row, or for what the tool would change, within the screen.
  int wanted = buttons + 6;
  // A trial layout at the greatest width, used only for measuring. Each line counts for at most 94
  // columns, which with the 6 around the content gives 100.
  for (const ContentLine& line : contentLines(permission, permissionMaxWidth)) {
    wanted = std::max(wanted, std::min(unicode::StringWidth(line.text), permissionMaxWidth - 6) + 6);
  }
  // On a screen of 80 columns with 100 wanted, this gives 76, so the content gets 70 and the
  // button rows 72.
  int width = std::min(std::max(screen.W - 4, permissionMinWidth), std::max(wanted, permissionMinWidth));
  const int inner = width - 6;

  std::vector<std::string> labels = buttonLabels(permission.Options, width - 4);
  std::vector<std::pair<int, int>> places = buttonPlaces(labels, width - 4);
  // Places are in row order, so the last one tells how many rows there are.
  const int buttonRows = places.empty() ? 0 : places.back().first + 1;
  std::vector<ContentLine> lines = contentLines(permission, inner);
  // The content scrolls when the screen cannot show it all.
  const int room = std::max(screen.H - 2 - (buttonRows + 5), 1);
  const int n = std::min(static_cast<int>(lines.size()), room);

  auto d = ui::Dialog::NewDialog(agent.empty() ? "Agent" : "Agent — " + agent);
  d->Layout(screen.X + (screen.W - width) / 2, screen.Y + std::max((screen.H - n - buttonRows - 5) / 2, 0), width,
            n + buttonRows + 5);
  d->AddAt(std::make_shared<PermissionContent>(std::move(lines)), 3, 2, inner, n);
  const std::string safe = permission.DefaultOption();
  for (std::size_t i = 0; i < permission.Options.size(); ++i) {
    const auto& o = permission.Options[i];
    // The content fills rows 2 to n + 1, row n + 2 stays blank, and the buttons begin at n + 3.
    // `labels` and `places` run parallel to the options, so one index serves all three.
    ui::addButton(*d, labels[i], 2 + places[i].second, n + 3 + places[i].first, o.OptionID == safe,
                  [close = d->Closer(ui::ResultOK), chosen, id = o.OptionID] {
                    *chosen = id;
                    close();
                  });
  }
  return d;
}

std::vector<std::string> sessionReport(const acp::Session& s) {
  std::vector<std::string> lines;
  lines.push_back("This window — " + s.Agent().Name + ":");
  acp::Implementation info = s.AgentInfo();
  if (!info.Name.empty()) lines.push_back("  program: " + std::string(unicode::TrimSpace(info.Name + " " + info.Version)));
  // The order matters: a stop outranks the other states, and a session that is not ready yet is
  // reported as starting before its turn is looked at.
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
    // The last eight lines: a log of 11 starts at index 3. The size is tested first because an
    // unsigned subtraction would wrap for a shorter log.
    for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) lines.push_back("  " + log[i]);
  }
  return lines;
}

}  // namespace zg::app
