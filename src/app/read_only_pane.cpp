#include "app/read_only_pane.hpp"

namespace zg::app {

std::shared_ptr<ReadOnlyPane> ReadOnlyPane::New(Host& host, const std::string& text, std::string path,
                                                std::string title) {
  buffer::Buffer buffer;
  buffer.SetText(text);
  auto clipboard = std::make_shared<editor::Clipboard>();
  auto view = editor::View::NewView(std::move(buffer), clipboard);
  return std::make_shared<ReadOnlyPane>(host, std::move(clipboard), std::move(view), std::move(path), std::move(title));
}

bool ReadOnlyPane::HandleKey(const KeyEvent& key) {
  switch (key.key) {
    case Key::Up: case Key::Down: case Key::Left: case Key::Right:
    case Key::Home: case Key::End: case Key::PgUp: case Key::PgDn:
      return view_->HandleKey(key);
    case Key::CtrlC:
      // The view copies to a clipboard of its own; the copy goes on to the editor's.
      if (!view_->Copy()) return false;
      host_.copy(clipboard_->Text());
      return true;
    default:
      // Keys that would change the text reach nothing here; the rest go on to the application.
      return false;
  }
}

}  // namespace zg::app
