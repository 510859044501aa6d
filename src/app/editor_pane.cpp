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

bool EditorPane::Paste(const std::string& text) {
  view_->InsertText(PastedText(text));
  return true;
}

}  // namespace zg::app
