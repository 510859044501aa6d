#pragma once
// Test helpers for the debugger in the application: a headless application whose project has
// a debug file, and ways to wait for the session and read what the windows show.

#include <string>
#include <vector>

#include "app/test_support.hpp"
#include "dap/session.hpp"
#include "platform/json.hpp"
#include "platform/process.hpp"
#include "ui/label.hpp"

namespace zg::app::testing {

struct DebugConfig {
  std::string name;
  std::vector<std::string> adapter;
  Json arguments = Json::object();
};

// pgrep's exit status with these arguments: 0 when it finds processes, 1 when none.
inline int Pgrep(std::vector<std::string> args) {
  Command c;
  c.Program = "pgrep";
  c.Args = std::move(args);
  auto p = Process::Start(c);
  if (!p) return -1;
  auto status = p->Wait();
  return status ? status->Code : -1;
}
// Processes with the text in their command line.
inline int PgrepStatus(const std::string& text) { return Pgrep({"-f", text}); }
// Children of this process (an adapter it started, say).
inline int ChildrenStatus() { return Pgrep({"-P", std::to_string(::getpid())}); }

class DebugFixture : public AppFixture {
 protected:
  // Writes the project's debug file with these configurations and has the project read it.
  void debugFile(const std::vector<DebugConfig>& configs) {
    std::string text;
    for (const auto& c : configs) {
      text += "[[configuration]]\nname = " + Json(c.name).dump() + "\nadapter = " + Json(c.adapter).dump() +
              "\n[configuration.arguments]\n";
      for (const auto& [k, v] : c.arguments.items()) text += k + " = " + v.dump() + "\n";
      text += "\n";
    }
    write(".zarvo-golo/debug.toml", text);
    app_->reloadProjectFile(workspace::ProjectFile::Debug);
  }

  Debugging& debugging() { return app_->debugging(); }
  dap::Session* session() { return debugging().Debugger().Session(); }
  dap::State state() { return session() ? session()->State() : dap::State::Ended; }

  // Turns the loop until the condition holds, for at most that long.
  template <class Pred>
  bool turnFor(std::chrono::milliseconds within, Pred pred) {
    return zg::testing::WaitUntil([&] {
      run();
      return pred();
    }, within);
  }

  // Turns the loop until the program stopped and the active editor window marks the line.
  bool stoppedAt(int line, std::chrono::milliseconds within = std::chrono::seconds(10)) {
    bool ok = turnFor(within, [&] {
      return state() == dap::State::Stopped && view() && view()->CurrentDebugMarks().Stopped == line;
    });
    if (!ok) {
      ADD_FAILURE() << "not stopped at line " << line + 1 << "; stopped line "
                    << (view() ? view()->CurrentDebugMarks().Stopped + 1 : 0) << "; console:\n" << console();
    }
    return ok;
  }
  bool ended(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    return turnFor(within, [&] { return state() == dap::State::Ended; });
  }

  std::string console() {
    std::string out;
    if (session()) {
      for (const auto& l : session()->Console().Lines()) out += l.Text + "\n";
    }
    return out;
  }

  // The labels of the dialog on top: its message, unwrapped.
  std::string modalText() {
    std::string out;
    if (auto d = app_->topModal()) {
      for (const auto& c : d->Controls()) {
        if (auto l = std::dynamic_pointer_cast<ui::Label>(c)) out += (out.empty() ? "" : " ") + l->Text();
      }
    }
    return out;
  }

  // The text of the row of the screen that shows this text, or "".
  std::string rowWith(const std::string& text) {
    for (int y = 0; y < screen_->Height(); ++y) {
      std::string row = screen_->RowText(y);
      if (row.find(text) != std::string::npos) return row;
    }
    return "";
  }

  // Opens the window from Run ▸ Debug windows by its hot letter.
  void debugWindow(char32_t letter) {
    altKey(U'r');
    type(U"w");
    type(std::u32string(1, letter));
    run();
  }
};

}  // namespace zg::app::testing
