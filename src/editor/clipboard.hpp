#pragma once
// The text cut or copied in one editor window and pasted in any other. The application makes
// one and hands it to every editor view; it never reaches the system clipboard.

#include <string>
#include <utility>

namespace zg::editor {

class Clipboard {
 public:
  void SetText(std::string text) { text_ = std::move(text); }
  const std::string& Text() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace zg::editor
