#pragma once
// An editor window's pane: a document shown in an editor view, titled with the file's name,
// its modified mark and whether it is read-only. Several panes may show one document, each
// with a view (and so a cursor, a selection and a scroll position) of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/pane.hpp"
#include "editor/view.hpp"
#include "workspace/document.hpp"

namespace zg::app {

// "name.golo", "name.golo *" when modified, "Untitled" (or the document's name) without a path; a read-only document's
// name is followed by " (read-only)".
std::string windowTitle(const workspace::Document& doc);

class EditorPane : public Pane {
 public:
  EditorPane(std::shared_ptr<workspace::Document> doc, std::shared_ptr<editor::View> view)
      : Pane(view), doc_(std::move(doc)), view_(std::move(view)) {}

  std::string Title() const override { return windowTitle(*doc_); }
  // Enter and a double click on a line ask OnChooseLine first, when it is set (a tool's output
  // opened in an editor goes to the places its lines name); true when it took them.
  std::function<bool(int line)> OnChooseLine;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;
  // The pasted text goes in as it is, as one change.
  bool Paste(const std::string& text) override;
  editor::View* Editor() override { return view_.get(); }
  editor::View& View() { return *view_; }
  const std::shared_ptr<workspace::Document>& Doc() const { return doc_; }

  // The marks last made from the document's diagnostics: the diagnostics' revision they were
  // made from, and the first error's message.
  struct Diagnosed {
    std::uint64_t revision = ~std::uint64_t{0};
    std::optional<std::string> firstError;
  };
  Diagnosed& Diagnostics() { return diagnosed_; }
  const std::optional<std::string>& FirstError() const { return diagnosed_.firstError; }

 private:
  std::shared_ptr<workspace::Document> doc_;
  std::shared_ptr<editor::View> view_;
  Diagnosed diagnosed_;
  // The last press, for telling a double click.
  MouseEvent lastPress_{};
  editor::View::Clock::time_point lastPressTime_{};
};

}  // namespace zg::app
