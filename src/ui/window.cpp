#include "ui/window.hpp"

#include <algorithm>

#include "platform/unicode.hpp"
#include "theme/theme.hpp"
#include "ui/draw.hpp"

namespace zg::ui {

namespace {
constexpr int boxWidth = 3;
constexpr int closeBoxX = 2;
// Counted back from the right edge: at width 20 the maximise box takes columns 16 to 18, next to
// the corner at 19, and the number stands at 14.
constexpr int maximizeOffset = 4;
constexpr int numberOffset = 6;
// The boxes are shown, and so answered, only in a top edge wider than these.
constexpr int closeBoxMinWidth = 7;
constexpr int maximizeBoxMinWidth = 9;
}  // namespace

Window::Window(std::string title, std::shared_ptr<Widget> content)
    : title_(std::move(title)), content_(std::move(content)) {}

void Window::SetBounds(const Rect& r) {
  bounds_ = r;
  if (content_) content_->SetBounds(r.Inset(1, 1));
}

void Window::Maximize(const Rect& r) {
  // Must come before SetBounds, which overwrites the bounds that Restore returns to.
  restore_ = bounds_;
  maximized_ = true;
  SetBounds(r);
}

void Window::Restore() {
  maximized_ = false;
  SetBounds(restore_);
}

bool Window::HandleKey(const KeyEvent& key) { return content_ && content_->HandleKey(key); }

void Window::Draw(const Painter& painter, const theme::Theme& theme) {
  const Rect& b = bounds_;
  if (b.W < 2 || b.H < 2) return;
  Painter frame = painter.Sub(b);
  frame.Clear(theme.Style("window.body"));
  Style frameStyle = theme.Style(active_ ? "window.frame.active" : "window.frame.inactive");
  DrawFrame(frame, {0, 0, b.W, b.H}, active_ ? FrameDouble : FrameSingle, frameStyle);

  if (closable_ && b.W > closeBoxMinWidth) {
    frame.Text(closeBoxX, 0, std::u32string_view(U"[x]"), frameStyle);
  }
  if (OnMaximize && b.W > maximizeBoxMinWidth) {
    frame.Text(b.W - maximizeOffset, 0, std::u32string_view(maximized_ ? U"[▬]" : U"[■]"), frameStyle);
  }
  int room = b.W - 11;
  if (!title_.empty() && room >= 4) {
    std::u32string title = unicode::Decode(title_);
    std::u32string text = U" " + title + U" ";
    if (unicode::StringWidth(text) > room) {
      text = U" " + title.substr(0, unicode::FitWidth(title, b.W - 14)) + U"… ";
    }
    frame.Text((b.W - unicode::StringWidth(text)) / 2, 0, text,
               theme.Style(active_ ? "window.title.active" : "window.title.inactive"));
  }
  if (number_ >= 1 && number_ <= 9 && b.W >= 10) {
    frame.SetCell(b.W - numberOffset, 0, static_cast<char32_t>(U'0' + number_), frameStyle);
  }
  if (content_) content_->Draw(painter.Sub(b.Inset(1, 1)), theme);
  // Last, so that the frame cutting a wide character below it in two leaves the shadow be.
  DrawShadow(painter, b.Move(-painter.OriginX(), -painter.OriginY()), theme.Style("shadow"));
}

bool Window::HandleMouse(const MouseEvent& e) {
  // Comes before the hit test because a drag goes on, and may end, outside the window.
  if (Dragging()) {
    continueDrag(e);
    return true;
  }
  if (!hit(e)) return false;
  if (InteriorBounds().Contains(e.x, e.y)) {
    if (!content_ || !content_->HandleMouse(e)) return false;
    if (e.buttons == ButtonPrimary) drag_ = {dragContent, e.x, e.y, bounds_};
    return true;
  }
  // Motion and wheel events over the frame are consumed without effect, so they do not pass
  // through to what lies beneath.
  if (e.buttons != ButtonPrimary) return true;

  int col = e.x - bounds_.X;
  bool top = e.y == bounds_.Y;
  bool closeBox = closable_ && bounds_.W > closeBoxMinWidth;
  if (top && closeBox && col >= closeBoxX && col < closeBoxX + boxWidth) {
    // A held button moving onto the box is consumed but does not close the window.
    if (OnClose && !e.drag) OnClose();
    return true;
  }
  int maxX = bounds_.W - maximizeOffset;
  bool maximizeBox = OnMaximize && bounds_.W > maximizeBoxMinWidth;
  if (top && maximizeBox && col >= maxX && col < maxX + boxWidth) {
    if (!e.drag) OnMaximize();
    return true;
  }
  bool corner = e.x == bounds_.Right() - 1 && e.y == bounds_.Bottom() - 1;
  if (corner || top) drag_ = {corner ? dragResize : dragMove, e.x, e.y, bounds_};
  return true;
}

void Window::continueDrag(const MouseEvent& e) {
  if (drag_.mode == dragContent) {
    continueContentDrag(e);
    return;
  }
  // Measured from the press, not from the last event, so a size held at the minimum does not shift
  // the corner away from the pointer when it comes back.
  int dx = e.x - drag_.startX, dy = e.y - drag_.startY;
  const Rect& o = drag_.origin;
  if (drag_.mode == dragMove) {
    SetBounds(o.Move(dx, dy));
  } else {
    SetBounds({o.X, o.Y, std::max(o.W + dx, MinWindowWidth), std::max(o.H + dy, MinWindowHeight)});
  }
  // Cleared last, so the release position still counts as the final move or resize.
  if (e.buttons == ButtonNone) drag_ = {};
}

// The content hears of the release wherever the pointer is, so it never believes the button
// still held; until then it gets only what happens inside the interior, as always, and the
// frame, the other windows and the desktop do not react to the held button.
void Window::continueContentDrag(const MouseEvent& e) {
  // The copy keeps the content alive during its own handler, even if that handler releases this
  // window. For the same reason drag_ is reset before the call, and no member is touched after it.
  std::shared_ptr<Widget> content = content_;
  if (e.buttons == ButtonNone) {
    drag_ = {};
    if (content) content->HandleMouse(e);
  } else if (content && InteriorBounds().Contains(e.x, e.y)) {
    content->HandleMouse(e);
  }
}

}  // namespace zg::ui
