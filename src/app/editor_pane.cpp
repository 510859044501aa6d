/*
 * Gives an editor window its title and puts OnChooseLine in the way of Enter and the double click;
 * when that is unset or declines, the key or press keeps its usual effect.
 */
#include "app/editor_pane.hpp"

#include "platform/files.hpp"

namespace zg::app {

std::string windowTitle(const workspace::Document& doc) {
  const std::string& path = doc.Buffer().Path();
  std::string title = !path.empty() ? BaseName(path) : doc.Name().empty() ? "Untitled" : doc.Name();
  if (doc.ReadOnly()) title += " (read-only)";
  if (doc.Modified()) title += " *";
  return title;
}

bool EditorPane::HandleKey(const KeyEvent& key) {
  if (OnChooseLine && key.Is(Key::Enter) && key.mods == ModNone && OnChooseLine(view_->Cursor().Line)) return true;
  return Pane::HandleKey(key);
}

bool EditorPane::HandleMouse(const MouseEvent& event) {
  // The pane handles the press first, so the cursor is already on the pressed line when
  // OnChooseLine is asked about it.
  bool taken = Pane::HandleMouse(event);
  if (!OnChooseLine || !event.Pressed(ButtonPrimary)) return taken;
  auto now = editor::View::Clock::now();
  // Both presses must hit the same cell within the time limit.
  bool twice = lastPress_.x == event.x && lastPress_.y == event.y && now - lastPressTime_ <= editor::doubleClickWithin;
  lastPress_ = event;
  lastPressTime_ = now;
  if (twice && OnChooseLine(view_->Cursor().Line)) view_->Buffer().ClearSelection();
  return taken;
}

bool EditorPane::Paste(const std::string& text) {
  view_->InsertText(PastedText(text));
  return true;
}

}  // namespace zg::app
