/*
 * Runs a tool's command either in a terminal window or captured into a modal output dialog. Run
 * first asks for placeholder values if the command has some, then hands the filled command to
 * runFilled. While a captured command runs, its callback posts refresh, which copies new output
 * into the dialog. Closing the dialog leads to finish, which stops the run and may open the output
 * in an editor window. running_ holds the captured run from runFilled to finish, and refresh,
 * finish and chooseLine do nothing when it is empty.
 */
#include "app/tool_runs.hpp"

#include <fmt/format.h>

#include "app/editor_pane.hpp"
#include "ui/draw.hpp"
#include "ui/parameters_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

ToolRuns::~ToolRuns() {
  if (running_) running_->run->Stop();
}

ui::MenuItems ToolRuns::Items(const std::string& menuName) {
  const auto& list = host_.project().Tools();
  if (!list) return {ui::MenuItem::NewItem("Cannot read tools", "", {}, [] { return false; })};
  ui::MenuItems items;
  for (const auto& tool : list->In(menuName)) {
    // Each item holds its own copy of the tool, so it does not depend on the list staying as it
    // is.
    items.push_back(ui::MenuItem::NewItem(tool.Name, "", [this, tool] { Run(tool); }));
  }
  return items;
}

void ToolRuns::Run(const tools::Tool& tool) {
  auto placeholders = tool.Placeholders();
  if (placeholders.empty()) {
    runFilled(tool, tool.Command);
    return;
  }
  std::string name = ui::PlainLabel(tool.Name);
  int fits = ui::MaxParameterFields(host_.screenRect().H);
  // For example, 13 placeholders on a 30-row screen, where 12 fit, end in this message and nothing
  // is run.
  if (static_cast<int>(placeholders.size()) > fits) {
    host_.ShowMessage(tools::DefaultMenuName(host_.profile()),
                      fmt::format("{} asks for {} values, and only {} fit on a screen this tall.\n\n"
                                  "Make the terminal taller, or split the command into two tools.",
                                  name, placeholders.size(), fits));
    return;
  }
  std::vector<std::string> labels;
  for (const auto& p : placeholders) labels.push_back(p.Label);
  auto dialog = ui::NewParametersDialog(name, labels, values_[tool.Name], host_.screenRect());
  host_.pushModal(dialog, [this, tool, dialog](ui::Result r) {
    if (r != ui::ResultOK) return;
    auto values = dialog->Values();
    // Stored before the run, so the values are offered again even if the command cannot start.
    // Tools with the same name share them.
    values_[tool.Name] = values;
    runFilled(tool, tool.Fill(values));
  });
}

void ToolRuns::runFilled(const tools::Tool& tool, const std::string& command) {
  if (tool.Where() == "terminal") {
    terminal::ViewOptions options;
    options.Shell = "/bin/sh";
    options.Args = tools::ShellArgs(command);
    options.Dir = host_.projectDir();
    options.Name = command;
    options.OnExit = [this] { host_.post(finished_); };
    if (terminals_.Open(std::move(options))) host_.Message("Running " + command);
    return;
  }
  // refresh is posted rather than called, since it needs running_, which is filled only further
  // down.
  auto run = tools::Run::Start(command, host_.projectDir(), [this] { host_.post([this] { refresh(); }); });
  if (!run) {
    host_.ShowMessage(tools::DefaultMenuName(host_.profile()), run.error().Message());
    return;
  }
  auto [dialog, list] = ui::NewOutputDialog(tools::DialogTitle(command, {}), {}, host_.screenRect());
  // The callback holds a plain pointer, as a shared one stored in the list itself would keep the
  // list alive for good.
  list->OnChoose = [this, list = list.get()](int i) { chooseLine(list->Items()[static_cast<std::size_t>(i)]); };
  running_ = captured{std::move(*run), dialog, list, tool.Where() == "editor", 0, false, {}};
  host_.pushModal(dialog, [this](ui::Result) { finish(); });
}

void ToolRuns::refresh() {
  if (!running_) return;
  tools::Snapshot s = running_->run->Current();
  if (s.Revision != running_->seen) {
    running_->seen = s.Revision;
    auto& list = *running_->list;
    // Count and selection are read before SetItems replaces the lines. With 5 old lines, selection
    // 4 follows the end and selection 2 is not moved here.
    int oldCount = static_cast<int>(list.Items().size());
    int oldSelected = oldCount == 0 ? -1 : list.Selected();
    list.SetItems(tools::DialogLines(s));
    // Follow the end of the output unless the user has moved up.
    if (oldSelected < 0 || oldSelected == oldCount - 1) list.Select(static_cast<int>(list.Items().size()) - 1);
    running_->dialog->SetTitle(tools::DialogTitle(running_->run->Command(), s));
  }
  // refresh can run again after the end, and ended keeps this block to one pass.
  if (s.Finished && !running_->ended) {
    running_->ended = true;
    if (auto places = std::make_shared<PlaceVector>(host_, PlacesInOutput(s.Lines, host_.projectDir())); !places->Empty()) {
      places_.SetLatest(places);
    }
    finished_();
  }
}

void ToolRuns::finish() {
  if (!running_) return;
  // running_ is emptied before the stop, so a refresh still queued finds nothing to update.
  captured done = std::move(*running_);
  running_.reset();
  done.run->Stop();
  if (done.editor) {
    buffer::Buffer buf;
    buf.SetText(tools::EditorText(done.run->Current()));
    buf.SetCursor({0, 0});
    if (auto w = host_.openDocument(host_.documents().Adopt(std::move(buf)))) {
      w->SetTitle(done.run->Command());
      if (auto* pane = dynamic_cast<EditorPane*>(host_.paneOf(*w))) {
        pane->OnChooseLine = [this, doc = pane->Doc()](int line) {
          auto place = PlaceInLine(doc->Buffer().Line(line), host_.projectDir());
          return place && GoTo(host_, *place);
        };
      }
    }
  }
  // A command cut short by closing the dialog is not reported by refresh, so it is reported here.
  finished_();
  if (done.chosen) GoTo(host_, *done.chosen);
}

void ToolRuns::chooseLine(const std::string& line) {
  // Enter closes the dialog as its Close button does, and goes to the place the line names.
  if (!running_) return;
  // Set before Close, because closing leads to finish, which takes running_ away.
  running_->chosen = PlaceInLine(line, host_.projectDir());
  running_->dialog->Close(ui::ResultOK);
}

}  // namespace zg::app
