#pragma once
// A window showing a text that cannot be changed there, such as a file as it was before an
// agent changed it: moving, selecting and copying work; typing, pasting and cutting do not.

#include <memory>
#include <string>

#include "app/host.hpp"
#include "app/pane.hpp"
#include "editor/clipboard.hpp"
#include "editor/view.hpp"

namespace zg::app {

class ReadOnlyPane : public Pane {
 public:
  static std::shared_ptr<ReadOnlyPane> New(Host& host, const std::string& text, std::string path, std::string title);
  ReadOnlyPane(Host& host, std::shared_ptr<editor::Clipboard> clipboard, std::shared_ptr<editor::View> view,
               std::string path, std::string title)
      : Pane(view), host_(host), clipboard_(std::move(clipboard)), view_(std::move(view)), path_(std::move(path)),
        title_(std::move(title)) {}

  std::string Title() const override { return title_; }
  bool Paste(const std::string&) override { return true; }
  bool HandleKey(const KeyEvent& key) override;
  // The file the text is of.
  const std::string& Path() const { return path_; }
  const editor::View& View() const { return *view_; }

 private:
  Host& host_;
  std::shared_ptr<editor::Clipboard> clipboard_;
  std::shared_ptr<editor::View> view_;
  std::string path_;
  std::string title_;
};

}  // namespace zg::app
