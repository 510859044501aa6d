// The debugger's windows in a real terminal, before the application has them: the call stack,
// variables, watches, console and breakpoints tiled on a desktop over the first configuration
// of the working directory's .zarvo-golo/debug.toml (or the one named), for trying them by hand
// and in tmux.
//
//   dap_windows_probe [--break FILE:LINE]... [CONFIGURATION]
//
// F5 starts or continues, Shift-F5 stops, F6 pauses, F10 steps over, F11 into, F12 out; F7 goes
// to the next window; Ctrl-Q quits.
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "dap/breakpoints_view.hpp"
#include "dap/call_stack_view.hpp"
#include "dap/config.hpp"
#include "dap/console_view.hpp"
#include "dap/debugger.hpp"
#include "dap/variables_view.hpp"
#include "platform/files.hpp"
#include "platform/tty_screen.hpp"
#include "theme/theme.hpp"
#include "ui/desktop.hpp"
#include "ui/window.hpp"

using namespace zg;

// Runs a single-threaded loop around the debugger: each turn draws the desktop and a status row,
// blocks for an event, runs the tasks the debugger has posted, then handles the event. What those
// tasks or a key change becomes visible in the next turn's drawing. Returns 1 if no configuration
// loads or the terminal can't be set up, otherwise 0.
int main(int argc, char** argv) {
  profile::Profile profile;
  profile.Name = "Zarvo Golo";
  profile.Slug = "zarvo-golo";
  std::string wanted;
  std::vector<std::pair<std::string, int>> breaks;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--break" && i + 1 < argc) {
      std::string at = argv[++i];
      auto colon = at.rfind(':');
      // Splitting at the last colon keeps colons inside the path. Lines are typed from 1 but kept
      // from 0, so "a.cpp:12" becomes a.cpp and 11.
      breaks.emplace_back(CanonicalPath(at.substr(0, colon)), std::atoi(at.c_str() + colon + 1) - 1);
    } else {
      // With several names the last one wins.
      wanted = a;
    }
  }
  auto configurations = dap::Load(CurrentDir(), profile);
  if (!configurations || configurations->empty()) {
    std::fprintf(stderr, "%s\n", configurations ? "no configurations" : configurations.error().Message().c_str());
    return 1;
  }
  // The first configuration stays in use when no name was given or none matches.
  dap::Configuration configuration = configurations->front();
  for (const auto& c : *configurations) {
    if (c.Name == wanted) configuration = c;
  }
  auto screen = TtyScreen::New();
  if (!screen || !(*screen)->Init()) return 1;
  (*screen)->EnableMouse();

  // The queue and its mutex are declared ahead of the debugger, so they are destroyed after it;
  // the Post function holds references to both.
  std::mutex mu;
  std::deque<std::function<void()>> posted;
  dap::DebuggerOptions o;
  // The interrupt event wakes a loop blocked in PollEvent; without it a task would wait for the
  // next key or mouse event.
  o.Post = [&](std::function<void()> task) {
    {
      std::lock_guard lock(mu);
      posted.push_back(std::move(task));
    }
    (*screen)->PostEvent(InterruptEvent{});
  };
  o.ProjectDir = CurrentDir();
  o.Profile = profile;
  dap::Debugger debugger(o);
  for (auto& [path, line] : breaks) debugger.Breakpoints().Toggle(path, line);

  auto desktop = ui::Desktop::NewDesktop();
  desktop->Add(ui::Window::NewWindow("Call stack", std::make_shared<dap::CallStackView>(debugger)));
  desktop->Add(ui::Window::NewWindow("Variables", std::make_shared<dap::VariablesView>(debugger, dap::VariablesView::Variables)));
  desktop->Add(ui::Window::NewWindow("Watches", std::make_shared<dap::VariablesView>(debugger, dap::VariablesView::Watches)));
  desktop->Add(ui::Window::NewWindow("Breakpoints", std::make_shared<dap::BreakpointsView>(debugger)));
  desktop->Add(ui::Window::NewWindow("Debug console", std::make_shared<dap::ConsoleView>(debugger)));
  theme::Theme theme = theme::Default("");
  std::string status;
  for (bool quit = false; !quit;) {
    desktop->SetBounds({0, 0, (*screen)->Width(), (*screen)->Height() - 1});
    static bool tiled = false;
    // Tiles on the first turn only, once the desktop has its bounds, so later turns keep the
    // window layout.
    if (!std::exchange(tiled, true)) desktop->Tile();
    ui::Painter painter(**screen);
    (*screen)->HideCursor();
    desktop->Draw(painter, theme);
    dap::Session* s = debugger.Session();
    // Indexed by the numeric value of dap::State, so the order here must match that enum.
    const char* states[] = {"starting", "running", "stopped", "ended"};
    std::string line = " " + configuration.Name + ": " + (s ? states[static_cast<int>(s->State())] : "not started") +
                       "  F5 run  F10 over  F11 into  F12 out  F6 pause  Shift-F5 stop  F7 window  Ctrl-Q quit " + status;
    painter.Fill({0, (*screen)->Height() - 1, (*screen)->Width(), 1}, U' ', theme.Style("statusbar"));
    painter.TextLimited(0, (*screen)->Height() - 1, (*screen)->Width(), line, theme.Style("statusbar"));
    (*screen)->Show();
    auto event = (*screen)->PollEvent();
    if (!event) break;
    {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard lock(mu);
        tasks.swap(posted);
      }
      // The batch runs with the mutex released, because a task that posts another would otherwise
      // lock it twice. A task posted meanwhile waits for the next turn.
      for (auto& t : tasks) t();
    }
    if (auto* key = std::get_if<KeyEvent>(&*event)) {
      bool shift = key->Has(ModShift);
      if (key->Is(Key::CtrlQ)) {
        // The shifted case is tested first, since the plain F5 branch doesn't look at shift.
        quit = true;
      } else if (key->Is(Key::F5) && shift) {
        debugger.Stop();
      } else if (key->Is(Key::F5)) {
        // F5 continues a stopped session and starts one if none is active; while the program runs
        // it does nothing.
        if (s && s->State() == dap::State::Stopped) {
          s->Continue();
        } else if (!debugger.Active()) {
          auto started = debugger.Start(configuration);
          status = started ? "" : started.error().Message();
        }
      } else if (key->Is(Key::F6) && s) {
        s->Pause();
      } else if (key->Is(Key::F10) && s) {
        s->Next();
      } else if (key->Is(Key::F11) && s) {
        s->StepIn();
      } else if (key->Is(Key::F12) && s) {
        s->StepOut();
      } else if (key->Is(Key::F7)) {
        desktop->Next();
      } else {
        // F6 and F10 to F12 also end up here while there is no session.
        desktop->HandleKey(*key);
      }
    } else if (auto* mouse = std::get_if<MouseEvent>(&*event)) {
      desktop->HandleMouse(*mouse);
    }
  }
  (*screen)->Fini();
  return 0;
}
