// Running the project's tools: asking for placeholder values, running in a terminal window or
// captured into the output dialog, and reloading files once a tool has finished.

#include <fmt/format.h>

#include "app/app.hpp"
#include "ui/draw.hpp"
#include "ui/parameters_dialog.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

// Adds a plain "s", so it suits regular nouns only: 1 gives "1 file", while 0 gives "0 files".
std::string plural(int count, const std::string& noun) {
  return count == 1 ? "1 " + noun : fmt::format("{} {}s", count, noun);
}

// With placeholders, this returns before the tool has started: the command is filled and run
// later, from the dialog's callback. Without them it runs straight away.
void App::RunTool(const tools::Tool& tool) {
  auto placeholders = tool.Placeholders();
  if (placeholders.empty()) {
    runFilled(tool, tool.Command);
    return;
  }
  std::string name = ui::PlainLabel(tool.Name);
  int fits = ui::MaxParameterFields(screen_.Height());
  // Checked before the dialog is built, so a tool that asks for too much is not run with some
  // values left out.
  if (static_cast<int>(placeholders.size()) > fits) {
    ShowMessage(tools::DefaultMenuName(profile_),
                fmt::format("{} asks for {} values, and only {} fit on a screen this tall.\n\n"
                            "Make the terminal taller, or split the command into two tools.",
                            name, placeholders.size(), fits));
    return;
  }
  std::vector<std::string> labels;
  for (const auto& p : placeholders) labels.push_back(p.Label);
  auto dialog = ui::NewParametersDialog(name, labels, toolValues_[tool.Name], screenRect());
  // The tool is captured by copy because the callback runs after this call has returned. Holding
  // the dialog as well lets its values be read then.
  pushModal(dialog, [this, tool, dialog](ui::Result r) {
    if (r != ui::ResultOK) return;
    auto values = dialog->Values();
    toolValues_[tool.Name] = values;
    runFilled(tool, tool.Fill(values));
  });
}

void App::runFilled(const tools::Tool& tool, const std::string& command) {
  std::string title = tools::DefaultMenuName(profile_);
  std::string dir = CurrentDir();
  if (dir.empty()) {
    // errno has to be the one CurrentDir left behind, so nothing that may change it belongs
    // between that call and this branch.
    ShowMessage(title, "Cannot tell which directory this is:\n" + SystemError("getcwd", errno).Message());
    return;
  }
  if (tool.Where() == "terminal") {
    terminal::ViewOptions options;
    options.Shell = "/bin/sh";
    options.Args = tools::ShellArgs(command);
    options.Dir = dir;
    options.Name = command;
    // Being set, this handler is kept by openTerminal in place of its default, which only wakes
    // the loop. The flag goes up before wake, so the turn that follows can see it.
    options.OnExit = [this] {
      toolsRan_ = true;
      wake();
    };
    if (openTerminal(std::move(options))) Message("Running " + command);
    return;
  }
  // The callback carries no output; refreshRunningTool fetches it from the run.
  auto run = tools::Run::Start(command, dir, [this] { wake(); });
  if (!run) {
    ShowMessage(title, run.error().Message());
    return;
  }
  auto [dialog, list] = ui::NewOutputDialog(tools::DialogTitle(command, {}), {}, screenRect());
  // Stored before pushModal, because finishRun takes the run from here. The last 0 is the revision
  // shown so far.
  running_ = toolRun{std::move(*run), dialog, list, tool.Where() == "editor", 0};
  pushModal(dialog, [this](ui::Result) { finishRun(); });
}

void App::refreshRunningTool() {
  if (!running_) return;
  tools::Snapshot s = running_->run->Current();
  // With an unchanged revision the list and title are left alone, so a turn without new output
  // costs little.
  if (s.Revision != running_->seen) {
    running_->seen = s.Revision;
    auto& list = *running_->list;
    // Read before SetItems replaces the lines. With 3 lines and index 2 selected, growing to 5
    // lines selects index 4; with index 1 selected, it does not jump to the end.
    int oldCount = static_cast<int>(list.Items().size());
    int oldSelected = oldCount == 0 ? -1 : list.Selected();
    list.SetItems(tools::DialogLines(s));
    // Follow the end of the output unless the user has moved up.
    if (oldSelected < 0 || oldSelected == oldCount - 1) list.Select(static_cast<int>(list.Items().size()) - 1);
    running_->dialog->SetTitle(tools::DialogTitle(running_->run->Command(), s));
  }
  // Raised on each call that finds the run finished, so it can go up again after reloadAfterTools
  // has cleared it, until the dialog is closed.
  if (s.Finished) toolsRan_ = true;
}

void App::finishRun() {
  if (!running_) return;
  toolRun done = std::move(*running_);
  // Emptied before the editor window opens, so refreshRunningTool no longer touches this run.
  running_.reset();
  done.run->Stop();
  if (done.editor) {
    buffer::Buffer buf;
    buf.SetText(tools::EditorText(done.run->Current()));
    buf.SetCursor({0, 0});
    openBuffer(std::move(buf));
    if (auto w = desktop_->Active()) w->SetTitle(done.run->Command());
  }
  toolsRan_ = true;
}

void App::reloadAfterTools() {
  // Reads and clears the flag in one step, so a tool that ends during the reload raises it again
  // for the next call.
  if (!toolsRan_.exchange(false)) return;
  int reloaded = 0, skipped = 0;
  // A copy, so the loop does not depend on the desktop's list staying unchanged while files
  // reload.
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    auto* v = editorView(*w);
    if (!v || v->Buffer().Path().empty()) continue;
    // The disk is not looked at here, so a modified buffer counts as skipped even when the tool
    // left its file alone.
    if (v->Buffer().Modified()) {
      ++skipped;
    } else if (reloadFromDisk(*w, *v)) {
      ++reloaded;
    }
  }
  if (treeView_) treeView_->Refresh();
  // With nothing to report, the status message already shown stays.
  if (skipped == 0 && reloaded == 0) return;
  if (skipped == 0) {
    Message("Reloaded " + plural(reloaded, "file"));
  } else {
    // With 2 reloaded and 1 skipped this reads "Reloaded 2 files; 1 file with unsaved changes left
    // alone". With none reloaded it starts with "Command finished".
    Message((reloaded ? "Reloaded " + plural(reloaded, "file") : std::string("Command finished")) + "; " +
            plural(skipped, "file") + " with unsaved changes left alone");
  }
}

}  // namespace zg::app
