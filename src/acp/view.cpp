/*
 * Shows one agent conversation above a prompt and turns keys and mouse events into caret moves,
 * selections, copies and prompts. What is on screen starts in lines(), which pulls the session's
 * changes into copy_ and renders them into rendered_; drawing, copying and the diff actions index
 * that same list of lines. The caret, the selection anchor and the scroll offset are line numbers
 * in it, bounded for movement by laidOut_, the count taken at the last draw or fold, so a draw has
 * to come before the caret can travel. While follow_ is set, each draw sticks to the end as the
 * agent streams.
 */
#include "acp/view.hpp"

#include <algorithm>
#include <array>

#include "platform/unicode.hpp"
#include "syntax/class.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::acp {
namespace {

// ruleLabel picks a frame modulo 10, so that number has to change together with this array.
constexpr std::array<char32_t, 10> spinnerFrames = {U'⠋', U'⠙', U'⠹', U'⠸', U'⠼',
                                                    U'⠴', U'⠦', U'⠧', U'⠇', U'⠏'};
constexpr char32_t caretRune = U'▌';
constexpr char32_t ruleRune = U'─';

constexpr std::string_view typingLabel = " Enter sends · Alt-Enter new line · Tab switches ";

bool isBlank(std::string_view text) { return unicode::TrimSpace(text).empty(); }

}  // namespace

View::View(Session& session, Clock now) : session_(session), now_(std::move(now)) {}

const RenderedLines& View::lines() const {
  // Only the entries that changed since the last frame are copied and rendered again; a frame
  // in which nothing changed (the spinner, a key in the prompt) reuses the last lines.
  session_.Refresh(copy_);
  // Diffs are looked up by their entry's number in the conversation, not its position in copy_, so
  // an unfolded diff stays unfolded when older entries are dropped from the front.
  rendered_.Update(copy_, renderWidth(), [this](std::uint64_t entry, int diff) {
    return expanded_.contains({entry, diff});
  });
  return rendered_;
}

// The first state that holds names the title, so a failed session reads as stopped even if it also
// waits for a login. ruleLabel tests the same states in the same order.
std::string View::Title() const {
  Session::Shown s = session_.State();
  std::string name = s.AgentName;
  if (!s.Title.empty()) name += ": " + s.Title;
  if (s.Failed) return name + " — stopped";
  if (s.AuthRequired) return name + " — log in";
  if (!s.Ready) return name + " — starting";
  if (s.Running) return name + " — thinking";
  return name;
}

std::string View::ModeLabel() const { return modeLabel(session_.State()); }

// Joins the current mode and model with dots, taking them from the session's own lists and from
// its config options. A mode named Code and a model option named Large give "Code · Large".
std::string View::modeLabel(const Session::Shown& s) const {
  std::vector<std::string> parts;
  // Falls back to the id when the entry has no name, and to the raw current id when the list does
  // not hold it.
  auto current = [](const ModeState& state) {
    for (const SessionMode& m : state.Available) {
      if (m.Id == state.Current) return m.Name.empty() ? m.Id : m.Name;
    }
    return state.Current;
  };
  if (s.Modes && !s.Modes->Current.empty()) parts.push_back(current(*s.Modes));
  // Set once a config option has supplied the model, so the model list below does not show it a
  // second time.
  bool model = false;
  for (const ConfigOption& o : s.ConfigOptions) {
    // A mode the agent offers both ways is shown once.
    if (o.Type != "select" || (o.Category != "mode" && o.Category != "model")) continue;
    if (o.Category == "mode" && !parts.empty()) continue;
    parts.push_back(o.CurrentName());
    model = model || o.Category == "model";
  }
  if (s.Models && !model && !s.Models->Current.empty()) parts.push_back(current(*s.Models));
  std::string label;
  for (const std::string& p : parts) {
    // Empty names are skipped here, so no separator is left without a name beside it.
    if (p.empty()) continue;
    label += label.empty() ? p : " · " + p;
  }
  return label;
}

std::string View::ruleLabel(const Session::Shown& s) const {
  if (s.Failed) return " stopped ";
  if (s.AuthRequired) return " log in: Agent ▸ Log in… ";
  if (!s.Ready) return " starting… ";
  if (s.Running) {
    // The frame comes from the clock alone, so extra redraws do not speed the spinner up: 23
    // periods after the epoch is frame 3, however many draws came before.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now_().time_since_epoch()).count();
    auto frame = (ns / std::chrono::nanoseconds(SpinnerPeriod).count()) % 10;
    // A remainder keeps the sign of its dividend, so a clock before the epoch could give -3;
    // adding 10 makes it frame 7, a valid index.
    if (frame < 0) frame += 10;
    std::string label = " ";
    unicode::AppendUTF8(label, spinnerFrames[static_cast<std::size_t>(frame)]);
    return label + " thinking — Esc stops it ";
  }
  if (anchor_ != noSelection) return " Ctrl-C copies the selection · Esc drops it ";
  if (onInput_) {
    std::string label(typingLabel);
    if (s.HasCommands) label += "· / commands ";
    if (Files) label += "· @ files ";
    return label;
  }
  if (diffAtCaret()) return " Enter shows or folds the diff · O opens it beside the file · Tab returns ";
  return " ↑↓ move · Shift-↑↓ select · Ctrl-C copies this block · Tab returns ";
}

void View::Draw(const ui::Painter& painter, const theme::Theme& theme) {
  if (bounds_.IsEmpty()) return;
  ui::Painter p = painter.Sub(bounds_);
  p.Clear(theme.Style("window.body"));
  if (transcriptRows() > 0) drawTranscript(p, theme);

  // The rule sits four rows above the bottom: a height of 20 puts it on row 16, and a height under
  // 4 leaves it out.
  const int ruleRow = bounds_.H - 4;
  if (ruleRow >= 0) {
    Style rule = theme.Style(focused_ && onInput_ ? "window.frame.active" : "window.frame.inactive");
    p.HLine(0, ruleRow, bounds_.W, ruleRune, rule);
    const Session::Shown shown = session_.State();
    std::u32string label = unicode::Decode(ruleLabel(shown));
    std::size_t labelRunes = unicode::FitWidth(label, bounds_.W - 4);
    p.Text(2, ruleRow, std::u32string_view(label).substr(0, labelRunes), rule);
    // The mode and model stand at the right end when there is room after the label.
    if (std::string mode = modeLabel(shown); !mode.empty()) {
      std::u32string right = unicode::Decode(" " + mode + " ");
      int width = unicode::StringWidth(right);
      int x = bounds_.W - 2 - width;
      // At least two cells of rule stay between the texts. In 80 columns a 6-wide mode starts at
      // column 72, and is drawn because a 20-wide label only requires more than 23.
      if (x > 2 + unicode::StringWidth(std::u32string_view(label).substr(0, labelRunes)) + 1) p.Text(x, ruleRow, right, rule);
    }
  }
  input_.Draw(p, bounds_.H - InputHeight, theme, focused_ && onInput_);

  // The picker is drawn last so that it lies over the transcript.
  refreshPicker();
  picker_.Draw(p, theme, transcriptRows());
}

void View::drawTranscript(const ui::Painter& p, const theme::Theme& theme) {
  const Style body = theme.Style("window.body");
  const Style selection = theme.Style("editor.selection");
  // Sized by ClassLink; a span with a higher class falls back to the body style below instead of
  // reading past the end.
  std::array<Style, syntax::ClassLink + 1> classes;
  for (std::size_t c = 0; c < classes.size(); ++c) {
    classes[c] = theme.Style(syntax::StyleKey(static_cast<syntax::Class>(c))).Background(body.bg);
  }

  const RenderedLines& all = lines();
  const int rows = transcriptRows();
  const int count = static_cast<int>(all.Size());
  laidOut_ = count;
  const int maxScroll = std::max(count - rows, 0);
  // With 100 lines and 30 rows the last offset is 70: following jumps there, otherwise the old
  // offset is clamped, since folding or dropped entries can shorten the list.
  scroll_ = follow_ ? maxScroll : std::clamp(scroll_, 0, maxScroll);

  const bool selecting = anchor_ != noSelection;
  const int selFirst = std::min(anchor_, caret_), selLast = std::max(anchor_, caret_);
  // Column 0 is kept for the caret mark and the last column for the scroll bar, so 80 columns
  // leave 78 for text.
  const int room = std::max(bounds_.W - 2, 1);
  for (int row = 0; row < rows && scroll_ + row < count; ++row) {
    const int index = scroll_ + row;
    const Line& line = all[static_cast<std::size_t>(index)];
    std::u32string text = unicode::Decode(line.Text);
    text.resize(unicode::FitWidth(text, room));
    if (selecting && index >= selFirst && index <= selLast) {
      p.Fill({0, row, bounds_.W - 1, 1}, U' ', selection);
      p.Text(1, row, text, selection);
      continue;
    }
    const Style whole = line.Style.empty() ? body : theme.Style(line.Style).Background(body.bg);
    if (line.Spans.empty()) {
      p.Text(1, row, text, whole);
      continue;
    }
    // Span bounds are compared with the index in the decoded text, start included and end
    // excluded; the first span that contains it decides the style.
    p.StyledText(1, row, text, [&](std::size_t c) {
      for (const syntax::Span& span : line.Spans) {
        if (span.Start <= static_cast<std::int64_t>(c) && static_cast<std::int64_t>(c) < span.End) {
          return span.Class < classes.size() ? classes[span.Class] : body;
        }
      }
      return body;
    });
  }

  if (focused_ && !onInput_ && count > 0 && !selecting && caret_ >= scroll_ && caret_ < scroll_ + rows) {
    p.SetCell(0, caret_ - scroll_, caretRune, selection);
  }
  ui::DrawVScrollBar(p, bounds_.W - 1, 0, rows, scroll_, rows, count,
                     {theme.Style("scrollbar"), theme.Style("scrollbar.thumb")});
}

void View::refreshPicker() {
  picker_.Refresh(input_, onInput_, [this] { return session_.Commands(); }, Files);
}

// Callers read the revision before they touch the input, so a key that leaves the prompt unchanged
// does not call Allow.
void View::noteInput(std::uint64_t before) {
  if (input_.Revision() != before) picker_.Allow();
}

bool View::HandleKey(const KeyEvent& key) {
  const std::uint64_t before = input_.Revision();
  bool handled = dispatchKey(key);
  noteInput(before);
  return handled;
}

// The order decides who gets a key: the picker comes before the window so that it can claim keys
// such as Enter, Tab or Esc, and whatever the prompt declines still moves through the transcript.
bool View::dispatchKey(const KeyEvent& key) {
  refreshPicker();
  if (picker_.HandleKey(key, input_)) return true;
  if (windowKey(key)) return true;
  if (onInput_ && input_.HandleKey(key, renderWidth())) return true;
  return readingKey(key);
}

bool View::windowKey(const KeyEvent& key) {
  const bool ctrl = key.Has(ModCtrl), shift = key.Has(ModShift), alt = key.Has(ModAlt);
  if (key.Is(Key::Tab)) {
    onInput_ = !onInput_;
    return true;
  }
  if (key.Is(Key::Backtab) && OnPickMode) {
    OnPickMode();
    return true;
  }
  // With nothing to copy this returns false, and the key goes on to the prompt and the reading
  // keys.
  if (key.Is(Key::CtrlC) || (key.Is(Key::Insert) && ctrl)) return copy();
  if (key.Is(Key::CtrlV) || (key.Is(Key::Insert) && shift)) {
    if (!OnPaste) return false;
    Paste(OnPaste());
    return true;
  }
  if (key.Is(Key::Esc)) {
    // Esc gives up the selection first, so it takes a second press to cancel a running turn.
    if (anchor_ != noSelection) {
      anchor_ = noSelection;
      return true;
    }
    if (session_.Running()) {
      session_.Cancel();
      return true;
    }
    return false;
  }
  if (key.Is(Key::Enter)) {
    // Away from a diff, Enter sends the prompt even while the transcript has the focus.
    if (!onInput_ && !alt && toggleDiff()) return true;
    if (alt) {
      input_.NewLine();
    } else {
      Send();
    }
    return true;
  }
  return false;
}

bool View::readingKey(const KeyEvent& key) {
  if (!onInput_ && (key.IsChar(U'o') || key.IsChar(U'O')) && openDiff()) return true;
  const bool extend = key.Has(ModShift);
  // A page keeps one line in common with the one before: 30 rows move the caret by 29.
  const int page = std::max(transcriptRows() - 1, 1);
  switch (key.key) {
    case Key::Up:
      moveCaret(caret_ - 1, extend);
      return true;
    case Key::Down:
      moveCaret(caret_ + 1, extend);
      return true;
    case Key::PgUp:
      moveCaret(caret_ - page, extend);
      return true;
    case Key::PgDn:
      moveCaret(caret_ + page, extend);
      return true;
    case Key::Home:
      moveCaret(0, extend);
      return true;
    case Key::End:
      moveCaret(laidOut_ - 1, extend);
      // moveCaret leaves follow_ alone when the last line is already visible, so End sets it
      // itself.
      follow_ = true;
      return true;
    default:
      return false;
  }
}

// Accepts a target outside the list and clamps it. Extending plants the anchor at the old caret
// once and then leaves it there; a plain move drops the selection.
void View::moveCaret(int target, bool extend) {
  if (!extend) {
    anchor_ = noSelection;
  } else if (anchor_ == noSelection) {
    anchor_ = caret_;
  }
  caret_ = std::clamp(target, 0, std::max(laidOut_ - 1, 0));
  const int rows = transcriptRows();
  if (rows == 0 || (caret_ >= scroll_ && caret_ < scroll_ + rows)) return;
  // Scrolls just far enough: with 30 rows, caret 40 coming from above gives offset 11 and lands on
  // the bottom row.
  scroll_ = caret_ < scroll_ ? caret_ : caret_ - rows + 1;
  // Following resumes once the last page is reached and ends when the caret scrolls above it.
  follow_ = scroll_ >= laidOut_ - rows;
}

// A negative Entry or Diff marks a line that belongs to none. The entry returned is a number in
// the conversation, which openDiff has to convert before indexing copy_.
std::optional<std::pair<std::uint64_t, int>> View::diffAtCaret() const {
  const RenderedLines& all = lines();
  if (caret_ < 0 || static_cast<std::size_t>(caret_) >= all.Size()) return std::nullopt;
  const Line& line = all[static_cast<std::size_t>(caret_)];
  if (line.Entry < 0 || line.Diff < 0) return std::nullopt;
  return std::pair{static_cast<std::uint64_t>(line.Entry), line.Diff};
}

bool View::toggleDiff() {
  auto at = diffAtCaret();
  if (!at) return false;
  // erase returns 0 when the diff was not unfolded, and only then is it inserted, so each call
  // flips the state.
  if (!expanded_.erase(*at)) expanded_.insert(*at);
  // Folding changes no entry in the session, so a refresh alone would not mark this one for
  // rendering again.
  rendered_.Invalidate(at->first);
  // The caret stays on the diff's first line, which a fold may have moved.
  const RenderedLines& all = lines();
  for (int i = std::min(caret_, static_cast<int>(all.Size()) - 1); i >= 0; --i) {
    const Line& l = all[static_cast<std::size_t>(i)];
    if (l.Entry == static_cast<std::int64_t>(at->first) && l.Diff == at->second) {
      caret_ = i;
    } else if (i < caret_) {
      break;
    }
  }
  // The count is renewed here because another key may arrive before the next draw.
  laidOut_ = static_cast<int>(all.Size());
  caret_ = std::clamp(caret_, 0, std::max(laidOut_ - 1, 0));
  // The diff stays where the reader looks, however much it grew.
  follow_ = false;
  const int rows = transcriptRows();
  if (caret_ < scroll_ || caret_ >= scroll_ + rows) scroll_ = caret_;
  return true;
}

bool View::openDiff() {
  auto at = diffAtCaret();
  if (!at || !OnOpenDiff || at->first < copy_.Dropped) return false;
  // With 100 entries dropped, entry 120 is at position 20. diffAtCaret has just refreshed copy_,
  // so both numbers belong to the same state.
  std::size_t pos = static_cast<std::size_t>(at->first - copy_.Dropped);
  if (pos >= copy_.Entries.size()) return false;
  const std::vector<FileDiff>& diffs = copy_.Entries[pos].Diffs;
  if (at->second >= static_cast<int>(diffs.size())) return false;
  OnOpenDiff(diffs[static_cast<std::size_t>(at->second)]);
  return true;
}

// Takes the selected lines, both ends included, or without a selection the whole region around the
// caret. Positions are clamped because the list may have become shorter since they were set.
Copied View::Copy() const {
  const RenderedLines& all = lines();
  if (all.Size() == 0) return {};
  const int last = static_cast<int>(all.Size()) - 1;
  int first = std::clamp(caret_, 0, last), end = first;
  if (anchor_ != noSelection) {
    first = std::clamp(std::min(anchor_, caret_), 0, last);
    end = std::clamp(std::max(anchor_, caret_), 0, last);
  } else {
    const std::size_t at = static_cast<std::size_t>(first);
    while (first > 0 && all.SameRegion(static_cast<std::size_t>(first - 1), at)) --first;
    while (end < last && all.SameRegion(static_cast<std::size_t>(end + 1), at)) ++end;
  }
  std::string text;
  for (int i = first; i <= end; ++i) {
    std::string_view line = all[static_cast<std::size_t>(i)].Text;
    // Only one indent of two spaces goes, so deeper indentation survives: four leading spaces
    // become two.
    if (line.starts_with("  ")) line.remove_prefix(2);
    if (i > first) text += '\n';
    text += line;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Determined before the text is moved into the result. Blank text counts as nothing, which makes
  // copy() refuse the key and keep the selection.
  bool any = !isBlank(text);
  return {std::move(text), any};
}

bool View::copy() {
  Copied copied = Copy();
  if (!copied.Any) return false;
  if (OnCopy) OnCopy(copied.Text);
  anchor_ = noSelection;
  return true;
}

void View::Paste(std::string_view text) {
  const std::uint64_t before = input_.Revision();
  // The focus moves to the prompt only if the input accepted the text.
  if (input_.Paste(text)) onInput_ = true;
  noteInput(before);
}

void View::SetInput(std::string_view text) {
  const std::uint64_t before = input_.Revision();
  input_.SetInput(text);
  noteInput(before);
}

void View::Send() {
  std::string text(unicode::TrimSpace(input_.Text()));
  if (text.empty()) return;
  std::vector<acp::Paste> pastes;
  for (const acp::Paste& paste : input_.Pastes()) {
    // A paste whose token was deleted from the prompt is not sent along.
    if (text.find(paste.Token) != std::string::npos) pastes.push_back(paste);
  }
  std::vector<Mention> mentions;
  // The file list is requested only when the text holds an @ at all.
  if (Files && text.find('@') != std::string::npos) {
    for (Mention& m : Files()) {
      if (text.find("@" + m.Name) != std::string::npos) mentions.push_back(std::move(m));
    }
  }
  session_.PromptWith(text, pastes, mentions);
  const std::uint64_t before = input_.Revision();
  input_.Clear();
  noteInput(before);
  // Brings the end of the conversation back into view even if the reader had scrolled up.
  follow_ = true;
}

bool View::HandleMouse(const MouseEvent& event) {
  if (!hit(event) || event.buttons == ButtonNone) {
    dragging_ = false;
    return false;
  }
  const int x = event.x - bounds_.X, y = event.y - bounds_.Y;
  const int rows = transcriptRows();
  if (event.buttons & ButtonPrimary) {
    const std::uint64_t before = input_.Revision();
    if (!event.drag && picker_.Click(x, y, input_)) {
      noteInput(before);
      return true;
    }
    if (y < rows) {
      onInput_ = false;
      // dragging_ is still false on the first press, so that press places the caret, and only
      // later drag events extend the selection from it. A click below the last line is clamped to
      // that line.
      moveCaret(scroll_ + y, dragging_ && event.drag);
      dragging_ = true;
    } else {
      onInput_ = true;
    }
    return true;
  }
  if (event.buttons & (WheelUp | WheelDown)) {
    const int maxScroll = std::max(laidOut_ - rows, 0);
    const int by = (event.buttons & WheelUp) ? -wheelLines : wheelLines;
    // The wheel moves the view but not the caret, which may go out of sight; the next caret move
    // scrolls back to it.
    scroll_ = std::clamp(scroll_ + by, 0, maxScroll);
    follow_ = scroll_ >= laidOut_ - rows;
    return true;
  }
  return false;
}

}  // namespace zg::acp
