/*
 * Builds the window title from the buffer's path and modified state, and inserts pasted text
 * through the view after PastedText.
 */
#include "app/editor_pane.hpp"

#include "platform/files.hpp"

namespace zg::app {

std::string windowTitle(const buffer::Buffer& buffer) {
  std::string title = buffer.Path().empty() ? "Untitled" : BaseName(buffer.Path());
  if (buffer.Modified()) title += " *";
  return title;
}

bool EditorPane::Paste(const std::string& text) {
  view_->InsertText(PastedText(text));
  return true;
}

}  // namespace zg::app
