#pragma once
// Running the project's tools: asking for placeholder values, running a tool in a terminal
// window or captured into the output dialog (or a new editor window once it has ended), and
// telling the application when a tool has finished, so it can reload what the tool changed.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/host.hpp"
#include "app/search_places.hpp"
#include "app/terminal_windows.hpp"
#include "tools/run.hpp"
#include "tools/tools_file.hpp"
#include "ui/list_box.hpp"
#include "ui/menu.hpp"

namespace zg::app {

class ToolRuns {
 public:
  // finished runs on the loop each time a tool has ended. The places a finished tool's output
  // names become the latest list to step through.
  ToolRuns(Host& host, TerminalWindows& terminals, Places& places, std::function<void()> finished)
      : host_(host), terminals_(terminals), places_(places), finished_(std::move(finished)) {}
  ~ToolRuns();

  void Run(const tools::Tool& tool);
  // The tools of one menu; a broken tools file gives one disabled item saying so.
  ui::MenuItems Items(const std::string& menuName);

 private:
  void runFilled(const tools::Tool& tool, const std::string& command);
  // Shows the output so far in the dialog.
  void refresh();
  // The dialog was closed.
  void finish();

  // Enter or a double click on an output line closes the dialog and goes to the place the
  // line names, if any.
  void chooseLine(const std::string& line);

  Host& host_;
  TerminalWindows& terminals_;
  Places& places_;
  std::function<void()> finished_;
  struct captured {
    std::unique_ptr<tools::Run> run;
    std::shared_ptr<ui::Dialog> dialog;
    std::shared_ptr<ui::ListBox> list;
    bool editor = false;
    std::uint64_t seen = 0;  // the output's revision the dialog shows
    bool ended = false;
    std::optional<Place> chosen;  // where to go once the dialog has closed
  };
  std::optional<captured> running_;
  // The values last typed for each tool's placeholders.
  std::map<std::string, std::map<std::string, std::string>> values_;
};

}  // namespace zg::app
