// What keys and the mouse do to the editor view.

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/view.hpp"

namespace zg::editor {

using buffer::Position;

// The handlers run in this order and the first to return true ends the chain. Clipboard keys must
// come before editing keys: Shift+Delete would otherwise reach the plain Delete case and never
// cut. Esc is consumed only while matches are marked; otherwise no handler takes it and the result
// is false.
bool View::HandleKey(const KeyEvent& key) {
  if (key.Is(Key::Esc) && MarkingMatches()) {
    MarkMatches({});
    return true;
  }
  return movementKey(key) || clipboardKey(key) || editingKey(key) || typingKey(key);
}

bool View::movementKey(const KeyEvent& key) {
  const bool ctrl = key.Has(ModCtrl), shift = key.Has(ModShift);
  // Held as a member pointer so that one table serves both the plain move and the move run inside
  // Extend.
  void (buffer::Buffer::*move)() = nullptr;
  switch (key.key) {
    case Key::Up: move = &buffer::Buffer::MoveUp; break;
    case Key::Down: move = &buffer::Buffer::MoveDown; break;
    case Key::Left: move = ctrl ? &buffer::Buffer::MoveWordLeft : &buffer::Buffer::MoveLeft; break;
    case Key::Right: move = ctrl ? &buffer::Buffer::MoveWordRight : &buffer::Buffer::MoveRight; break;
    case Key::Home: move = ctrl ? &buffer::Buffer::MoveBufferStart : &buffer::Buffer::MoveLineStart; break;
    case Key::End: move = ctrl ? &buffer::Buffer::MoveBufferEnd : &buffer::Buffer::MoveLineEnd; break;
    case Key::PgUp: pageBy(-1, shift); return true;
    case Key::PgDn: pageBy(1, shift); return true;
    default: return false;
  }
  if (shift) {
    buf().Extend(move);
  } else {
    (buf().*move)();
    // Even a movement that goes nowhere drops the selection.
    buf().ClearSelection();
  }
  notifyCursorMove();
  return true;
}

// The cursor and the view move by a page together, so the cursor keeps its row where the
// buffer allows.
void View::pageBy(int pages, bool extend) {
  int step = std::max(VisibleLines(), 1) * pages;
  Position c = cursor();
  Position to{c.Line + step, c.Col};
  if (extend) {
    buf().Extend([&](buffer::Buffer& b) { b.SetCursor(to); });
  } else {
    buf().SetCursor(to);
    buf().ClearSelection();
  }
  ScrollBy(step);
  notifyCursorMove();
}

bool View::clipboardKey(const KeyEvent& key) {
  const bool ctrl = key.Has(ModCtrl), shift = key.Has(ModShift);
  if (key.Is(Key::CtrlC) || (key.Is(Key::Insert) && ctrl)) {
    Copy();
  } else if (key.Is(Key::CtrlX) || (key.Is(Key::Delete) && shift)) {
    Cut();
  } else if (key.Is(Key::CtrlV) || (key.Is(Key::Insert) && shift)) {
    Paste();
  } else if (key.Is(Key::CtrlA)) {
    SelectAll();
  } else {
    return false;
  }
  EnsureCursorVisible();
  return true;
}

bool View::editingKey(const KeyEvent& key) {
  switch (key.key) {
    case Key::Tab:
      if (key.Has(ModShift)) {
        Unindent();
      } else {
        Indent();
      }
      break;
    case Key::Backtab: Unindent(); break;
    case Key::CtrlSpace:
      if (OnCompletionRequest) OnCompletionRequest();
      break;
    case Key::CtrlN: InsertLine(); break;
    case Key::CtrlY: DeleteLine(); break;
    case Key::CtrlZ: Undo(); break;
    case Key::CtrlR: Redo(); break;
    case Key::Backspace:
    case Key::Backspace2:
      // Direct buffer edits need notifyChange here, while View commands such as DeleteLine and
      // Undo report their own changes.
      editAtCursor(1, 0, [this] { buf().Backspace(); });
      notifyChange();
      break;
    case Key::Enter:
      buf().InsertNewlineAndIndent();
      notifyChange();
      break;
    case Key::Delete:
      editAtCursor(0, 1, [this] { buf().Delete(); });
      notifyChange();
      break;
    default: return false;
  }
  EnsureCursorVisible();
  return true;
}

bool View::typingKey(const KeyEvent& key) {
  if (key.key != Key::Rune || key.ch == 0 || key.Has(ModCtrl) || key.Has(ModAlt)) return false;
  editAtCursor(0, 0, [&] { buf().InsertRune(key.ch); });
  notifyChange();
  // Comes after the insertion, so the callback finds the dot already in the text.
  if (key.ch == U'.' && OnCompletionRequest) OnCompletionRequest();
  return true;
}

// Gives the layout the columns of the cursor's line that the edit affects, together with the edit
// itself. A selection overrides back and forward and is cut to this line: with the cursor at {2,
// 4} and a selection from {1, 3} to {2, 4}, the range is 0 to 4.
void View::editAtCursor(int back, int forward, const std::function<void()>& edit) {
  Position c = cursor();
  int from = c.Col - back, to = c.Col + forward;
  if (std::optional<buffer::Range> sel = selection()) {
    from = sel->Start.Line == c.Line ? sel->Start.Col : 0;
    to = sel->End.Line == c.Line ? sel->End.Col : content().LineLen(c.Line);
  }
  layout_.Edit(content(), c.Line, std::max(from, 0), to, edit);
}

// ---- Mouse ----

// A click on either half of a wide character lands before it.
Position View::positionAt(int x, int y) {
  int line = std::clamp(top_ + (y - bounds_.Y), 0, content().LineCount() - 1);
  // With the view at x 4, a gutter of 3 and left_ at 35, a pointer at x 11 is cell 11 - 4 - 3 + 35
  // = 39.
  int cell = std::max(0, x - bounds_.X - GutterWidth() + left_);
  return {line, layout_.RuneAt(content(), line, cell)};
}

bool View::HandleMouse(const MouseEvent& event) {
  if (event.buttons & ButtonPrimary) {
    if (gutterPressed_) return true;
    Position at = positionAt(event.x, event.y);
    // Unlike in positionAt, the line is not clamped, so the space below the last line counts as no
    // gutter. Without a gutter handler the press falls through and places the cursor.
    int x = event.x - bounds_.X, line = top_ + event.y - bounds_.Y;
    bool inGutter = x >= 0 && x < GutterWidth() && event.y >= bounds_.Y && line < content().LineCount();
    if (OnGutterClick && inGutter && event.Pressed(ButtonPrimary)) {
      // The press and the drag that may follow it belong to the gutter until the release.
      gutterPressed_ = true;
      OnGutterClick(line);
      return true;
    }
    if (selecting_) {
      // A drag: the selection runs from where it started to the pointer.
      buf().StartSelection();
      buf().SetCursorKeepingSelection(at);
    } else {
      press(at);
    }
    notifyCursorMove();
    return true;
  }
  // With no button held, both a drag and a gutter press are over. The event is not consumed.
  if (event.buttons == ButtonNone) {
    selecting_ = false;
    gutterPressed_ = false;
    return false;
  }
  if (event.buttons & (WheelUp | WheelDown)) {
    // The cursor stays; the next frame pulls the view back as far as needed to show it.
    ScrollBy(event.buttons & WheelUp ? -wheelStep : wheelStep);
    return true;
  }
  return false;
}

void View::press(Position at) {
  Clock::time_point now = now_();
  // The gap is measured from the previous press, not the first, and the limit itself still counts.
  // A count above one selects the word, so a third click selects it again.
  bool series = lastClick_.count > 0 && lastClick_.at == at && now - lastClick_.when <= doubleClickWithin;
  lastClick_ = {at, now, series ? lastClick_.count + 1 : 1};
  if (lastClick_.count > 1) {
    buf().SelectWord(at);
  } else {
    buf().SetCursor(at);
    buf().StartSelection();
  }
  // Set after a double click too, so that dragging on extends the word's selection.
  selecting_ = true;
}

}  // namespace zg::editor
