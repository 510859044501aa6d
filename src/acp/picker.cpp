/*
 * Turns the box's typed word into a list of choices and writes the chosen one back over that word.
 * Refresh builds the list, HandleKey and Click act on it, and Draw records the bounds that Click
 * tests against. Taking a choice changes the box but not the list, so Refresh has to run again
 * before the next key is judged by the new text. The selection stays within the list, or at 0 when
 * the list is empty.
 */
#include "acp/picker.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::acp {
namespace {

// What follows the label on a choice's row: the detail, then the hint in angle brackets.
std::u32string afterLabel(const Choice& c) {
  std::string out;
  if (!c.Detail.empty()) out += "  " + c.Detail;
  if (!c.Hint.empty()) out += "  <" + c.Hint + ">";
  return unicode::Decode(out);
}

bool startsWith(std::u32string_view text, std::u32string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void Picker::Refresh(const InputBox& box, bool onInput, const CommandsFunc& commands, const FilesFunc& files) {
  int start = 0;
  std::u32string word = box.TypedWord(&start);
  std::vector<Choice> next;
  if (onInput && !dismissed_ && !word.empty()) {
    // The word must open the first line: in "first\n/he" it starts at column 0, but the cursor's
    // line is 1.
    if (word[0] == commandRune && start == 0 && box.Cursor() == 0) {
      if (commands) next = commandChoices(word.substr(1), commands);
    } else if (word[0] == mentionRune && files) {
      next = fileChoices(word.substr(1), files);
    }
  }
  // A later "@" fetches the project's files afresh.
  if (next.empty() || word.empty() || word[0] != mentionRune) files_.reset();
  // The same word keeps the selection and scroll position, so a refresh without typing does not
  // lose the user's place.
  if (word != typed_) {
    typed_ = std::move(word);
    selected_ = 0;
    top_ = 0;
  }
  choices_ = std::move(next);
  // The same word may now have fewer choices. The inner max keeps the upper bound at 0 for an
  // empty list, as std::clamp needs bounds in order.
  selected_ = std::clamp(selected_, 0, std::max(static_cast<int>(choices_.size()) - 1, 0));
}

std::vector<Choice> Picker::commandChoices(const std::u32string& rest, const CommandsFunc& commands) const {
  std::u32string want = unicode::ToLower(rest);
  std::vector<Choice> out;
  for (const Command& c : commands()) {
    // A lone "/" leaves an empty prefix, which matches each command.
    if (!startsWith(unicode::ToLower(unicode::Decode(c.Name)), want)) continue;
    std::string label = "/" + c.Name;
    bool takesInput = c.InputHint.has_value();
    // The space ends the word, so the user can go on with the input. Without input, Insert equals
    // Label, and the next Enter after a refresh is left to the caller.
    out.push_back({label, c.Description, takesInput ? *c.InputHint : "", takesInput ? label + " " : label});
  }
  return out;
}

// Files whose base name starts with what is typed come first, then those that only hold it
// somewhere in their path.
std::vector<Choice> Picker::fileChoices(const std::u32string& rest, const FilesFunc& files) {
  // Fetched once and kept while the "@" word goes on finding files; Refresh drops it otherwise.
  if (!files_) files_ = files();
  std::u32string want = unicode::ToLower(rest);
  std::vector<Choice> first, others;
  for (const Mention& m : *files_) {
    std::u32string name = unicode::ToLower(unicode::Decode(m.Name));
    if (name.find(want) == std::u32string::npos) continue;
    std::size_t slash = name.rfind(U'/');
    // For "docs/main.md" this is "main.md"; a name without a slash is its own base. The view
    // points into name, so it must not outlive this pass.
    std::u32string_view base = std::u32string_view(name).substr(slash == std::u32string::npos ? 0 : slash + 1);
    std::string label = "@" + m.Name;
    (startsWith(base, want) ? first : others).push_back({label, "", "", label + " "});
  }
  first.insert(first.end(), others.begin(), others.end());
  // Cut after joining, so files matched by base name are the last to be dropped.
  if (first.size() > static_cast<std::size_t>(pickerMaxChoices)) first.resize(pickerMaxChoices);
  return first;
}

void Picker::select(int index) {
  const int n = static_cast<int>(choices_.size());
  selected_ = std::clamp(index, 0, std::max(n - 1, 0));
  const int shown = std::min(pickerRows, n);
  if (selected_ < top_) top_ = selected_;
  // Scrolls just far enough: with 12 choices and top_ at 0, selecting index 8 gives 8 - 8 + 1 = 1.
  if (selected_ >= top_ + shown) top_ = selected_ - shown + 1;
}

// The list must not be empty; both callers check this first.
void Picker::take(InputBox& box) { box.ReplaceTypedWord(unicode::Decode(choices_[selected_].Insert)); }

bool Picker::HandleKey(const KeyEvent& key, InputBox& box) {
  if (choices_.empty()) return false;
  switch (key.key) {
    case Key::Tab:
      take(box);
      return true;
    // The comparison heeds case although the matching does not: "/review" is still completed to
    // "/Review".
    case Key::Enter:
      // On a word already complete, Enter goes on to send the prompt.
      if (key.Has(ModAlt) || typed_ == unicode::Decode(choices_[selected_].Label)) return false;
      take(box);
      return true;
    case Key::Esc:
      dismissed_ = true;
      choices_.clear();
      // Emptied at once, so a click before the next drawing is not taken.
      bounds_ = {};
      return true;
    case Key::Up:
      select(selected_ - 1);
      return true;
    case Key::Down:
      select(selected_ + 1);
      return true;
    case Key::PgUp:
      select(selected_ - pickerRows);
      return true;
    case Key::PgDn:
      select(selected_ + pickerRows);
      return true;
    default:
      return false;
  }
}

void Picker::Draw(const ui::Painter& p, const theme::Theme& theme, int transcriptRows) {
  bounds_ = {};
  const int n = static_cast<int>(choices_.size());
  if (n == 0 || transcriptRows <= 2) return;
  // Two rows go to the frame: 3 choices make 5 rows, and 9 or more make 10, unless the transcript
  // is shorter.
  const int height = std::min(n < pickerRows + 1 ? n + 2 : pickerRows + 2, transcriptRows);
  int widest = 0;
  for (const Choice& c : choices_) {
    widest = std::max(widest, unicode::StringWidth(c.Label) + unicode::StringWidth(afterLabel(c)));
  }
  const int width = std::min(std::max(widest + 4, pickerMinWidth), p.Size().W);
  bounds_ = {0, transcriptRows - height, width, height};

  const Style frame = theme.Style("completion.frame");
  const Style item = theme.Style("completion.item");
  const Style detail = theme.Style("completion.detail");
  const Style selected = theme.Style("completion.selected");
  // The painter's origin is added for Sub alone; bounds_ stays relative to the view, as Click
  // expects.
  ui::Painter box = p.Sub(bounds_.Move(p.OriginX(), p.OriginY()));
  box.Clear(item);
  ui::DrawFrame(box, {0, 0, width, height}, ui::FrameSingle, frame);
  std::u32string title = typed_.starts_with(mentionRune) ? U" files " : U" commands ";
  box.Text(2, 0, std::u32string_view(title).substr(0, unicode::FitWidth(title, width - 4)), frame);

  // The selection stays in sight when fewer rows fit than the keys scrolled for.
  const int inner = height - 2;
  if (selected_ < top_) top_ = selected_;
  // With index 7 selected and three inner rows, top_ becomes 5, showing indexes 5 to 7.
  if (selected_ >= top_ + inner) top_ = selected_ - inner + 1;
  const int room = std::max(width - 2, 0);
  for (int i = 0; i < inner && top_ + i < n; ++i) {
    const Choice& c = choices_[top_ + i];
    const bool isSelected = top_ + i == selected_;
    const int y = 1 + i;
    box.Fill({1, y, room, 1}, U' ', isSelected ? selected : item);
    std::u32string label = unicode::Decode(c.Label);
    int x = box.Text(1, y, std::u32string_view(label).substr(0, unicode::FitWidth(label, room)), isSelected ? selected : item);
    std::u32string after = afterLabel(c);
    // Leaves the right border free: at width 30, a label ending before column 8 leaves 21 columns.
    int left = width - 1 - x;
    if (left > 0) box.Text(x, y, std::u32string_view(after).substr(0, unicode::FitWidth(after, left)), isSelected ? selected : detail);
  }
}

bool Picker::Click(int x, int y, InputBox& box) {
  if (!bounds_.Contains(x, y)) return false;
  // On the top border this gives top_ - 1, so the index is used only once inner holds.
  int index = top_ + (y - bounds_.Y - 1);
  bool inner = x > bounds_.X && x < bounds_.Right() - 1 && y > bounds_.Y && y < bounds_.Bottom() - 1;
  if (inner && index < static_cast<int>(choices_.size())) {
    selected_ = index;
    take(box);
  }
  // A press on the frame is taken too, without changing the box.
  return true;
}

}  // namespace zg::acp
