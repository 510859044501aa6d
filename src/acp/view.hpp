#pragma once
// The content of an agent window: the conversation's transcript scrolling at the top, a rule
// with the session's state or a hint, and the prompt box at the bottom with its command and
// file pickers. Tab switches between writing a prompt and reading the transcript with a caret
// that selects lines and copies them.
//
// Everything here runs on the application's loop; the session is read through its accessors.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "acp/input_box.hpp"
#include "acp/picker.hpp"
#include "acp/prompt.hpp"
#include "acp/render.hpp"
#include "acp/session.hpp"
#include "ui/widget.hpp"

namespace zg::acp {

// Lines the view scrolls per turn of the mouse wheel.
inline constexpr int wheelLines = 3;
inline constexpr int noSelection = -1;

// What the copy key would copy, and whether it holds more than white space.
struct Copied {
  std::string Text;
  bool Any = false;
};

class View final : public ui::FocusBox {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // A view of the session, which must outlive it; now drives the spinner.
  explicit View(Session& session, Clock now = [] { return std::chrono::system_clock::now(); });

  // Gets the copied text (for the clipboard). May be empty.
  std::function<void(const std::string&)> OnCopy;
  // Gives the clipboard's text for the paste keys. Empty: the keys are not taken.
  std::function<std::string()> OnPaste;
  // Gives the project's files for "@" mentions. May be empty.
  std::function<std::vector<Mention>()> Files;
  // Shows a tool call's diff beside the file (O on a diff in reading mode). May be empty.
  std::function<void(const FileDiff&)> OnOpenDiff;
  // Picks the session's mode (Shift-Tab). May be empty.
  std::function<void()> OnPickMode;

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

  // The agent's name, the conversation's title when the agent gave one, and the session's
  // state: " — stopped", " — starting", " — log in", " — thinking".
  std::string Title() const;
  // The session's mode and model as the rule shows them: "Plan · Opus"; "" when it has none.
  std::string ModeLabel() const;
  Copied Copy() const;
  // Pasted text into the prompt (typed when short, else folded into a token); switches to
  // the prompt.
  void Paste(std::string_view text);
  void SetInput(std::string_view text);
  // Sends the prompt with its pastes and mentioned files, and empties the box.
  void Send();

 private:
  int transcriptRows() const { return std::max(bounds_.H - 4, 0); }
  int renderWidth() const { return std::max(bounds_.W - 3, 1); }
  const RenderedLines& lines() const;
  // The diff under the reading caret, if any.
  std::optional<std::pair<std::uint64_t, int>> diffAtCaret() const;
  bool toggleDiff();
  bool openDiff();
  std::string ruleLabel(const Session::Shown& shown) const;
  std::string modeLabel(const Session::Shown& shown) const;
  void drawTranscript(const ui::Painter& p, const theme::Theme& theme);
  void refreshPicker();
  // Lets a dismissed picker show again when the prompt's text changed since `before`.
  void noteInput(std::uint64_t before);
  bool dispatchKey(const KeyEvent& key);
  bool windowKey(const KeyEvent& key);
  bool readingKey(const KeyEvent& key);
  void moveCaret(int target, bool extend);
  bool copy();

  Session& session_;
  mutable TranscriptCopy copy_;
  mutable RenderedLines rendered_;
  std::set<std::pair<std::uint64_t, int>> expanded_;
  Clock now_;
  int scroll_ = 0;
  bool follow_ = true;
  bool onInput_ = true;
  int laidOut_ = 0;
  int caret_ = 0;
  int anchor_ = noSelection;
  bool dragging_ = false;
  InputBox input_;
  Picker picker_;
};

}  // namespace zg::acp
