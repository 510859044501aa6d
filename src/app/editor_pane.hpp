#pragma once
// An editor window's pane: one buffer in an editor view, titled with the file's name and its
// modified mark.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/pane.hpp"
#include "editor/view.hpp"

namespace zg::app {

// "name.golo", "name.golo *" when modified, "Untitled" without a path.
std::string windowTitle(const buffer::Buffer& buffer);

class EditorPane : public Pane {
 public:
  explicit EditorPane(std::shared_ptr<editor::View> view) : Pane(view), view_(std::move(view)) {}

  std::string Title() const override { return windowTitle(view_->Buffer()); }
  // The pasted text goes in as it is, as one change.
  bool Paste(const std::string& text) override;
  editor::View* Editor() override { return view_.get(); }
  editor::View& View() { return *view_; }

  // What the language server last said of the file, as the marks were made from it: the
  // diagnostics' revision and the path they were for, and the first error's message.
  struct Diagnosed {
    std::uint64_t revision = 0;
    std::string path;
    std::optional<std::string> firstError;
  };
  Diagnosed& Diagnostics() { return diagnosed_; }
  const std::optional<std::string>& FirstError() const { return diagnosed_.firstError; }

 private:
  std::shared_ptr<editor::View> view_;
  Diagnosed diagnosed_{~std::uint64_t{0}, {}, {}};
};

}  // namespace zg::app
