#pragma once
// The pop-up list over an agent view's transcript that completes the word being typed: the
// agent's commands after "/" at the very start of the prompt, the project's files after "@".

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acp/input_box.hpp"
#include "acp/prompt.hpp"
#include "acp/protocol.hpp"
#include "platform/events.hpp"
#include "ui/painter.hpp"
#include "ui/rect.hpp"

namespace zg::theme {
class Theme;
}

namespace zg::acp {

inline constexpr char32_t commandRune = U'/';
inline constexpr char32_t mentionRune = U'@';
// Choices shown at once.
inline constexpr int pickerRows = 8;
inline constexpr int pickerMinWidth = 24;
// Files offered for one word.
inline constexpr int pickerMaxChoices = 200;

struct Choice {
  std::string Label;   // shown, and compared with what is typed
  std::string Detail;  // shown after the label
  std::string Hint;    // shown after the detail, between "<" and ">"
  std::string Insert;  // replaces the typed word when taken
  friend bool operator==(const Choice&, const Choice&) = default;
};

class Picker {
 public:
  using CommandsFunc = std::function<std::vector<Command>()>;
  using FilesFunc = std::function<std::vector<Mention>()>;

  // Works out the choices for the box's typed word. There are none when not on the box or
  // after Dismiss until Allow; files is called when a "@" word needs the list and none is
  // cached, and may be empty (no file choices).
  void Refresh(const InputBox& box, bool onInput, const CommandsFunc& commands, const FilesFunc& files);
  const std::vector<Choice>& Choices() const { return choices_; }
  int Selected() const { return selected_; }

  // The picker keys, while there are choices.
  bool HandleKey(const KeyEvent& key, InputBox& box);
  // Lets a dismissed picker show again (the text changed).
  void Allow() { dismissed_ = false; }

  // Draws over the transcript, whose rows are the painter's first transcriptRows rows, with the
  // bottom just above them; nothing, and no bounds, when there are no choices or fewer than three
  // rows.
  void Draw(const ui::Painter& p, const theme::Theme& theme, int transcriptRows);
  // Where the picker was last drawn, relative to the view; empty when it was not.
  ui::Rect Bounds() const { return bounds_; }
  // A press at (x, y), relative to the view: inside the picker it is taken, and on a choice that
  // choice is taken into the box.
  bool Click(int x, int y, InputBox& box);

 private:
  std::vector<Choice> commandChoices(const std::u32string& rest, const CommandsFunc& commands) const;
  std::vector<Choice> fileChoices(const std::u32string& rest, const FilesFunc& files);
  void take(InputBox& box);
  void select(int index);

  std::vector<Choice> choices_;
  int selected_ = 0;
  int top_ = 0;
  std::u32string typed_;
  bool dismissed_ = false;
  std::optional<std::vector<Mention>> files_;
  ui::Rect bounds_;
};

}  // namespace zg::acp
