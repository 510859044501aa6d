#pragma once
// A headless editor on a file of a project, with its language server ("golo lsp", looked up
// on PATH) starting for that project once the file is open; the server stops when it goes.
// Its journals go to a state directory of its own.

#include <memory>
#include <string>

#include "app/app.hpp"
#include "app_turns.hpp"
#include "platform/test_support.hpp"

namespace zg::testing {

class EditorWithServer {
 public:
  EditorWithServer(const std::string& project, const std::string& file, int width = 100, int height = 30)
      : stateHome_("XDG_STATE_HOME", state_.Path().c_str()), screen(std::make_unique<MemoryScreen>(width, height)) {
    profile::Profile p;
    p.Name = "Zarvo Golo";
    p.Slug = "zarvo-golo";
    p.ToolsMenu = "~G~olo";
    p.Server = {"golo", {"lsp"}, "get golo", {}};
    app = std::make_unique<app::App>(*screen, "zarvo-classic", p, project);
    app->Open(file);  // opened before the server is ready: announced once it is
    app->StartLanguageServer(token_, project);
  }
  ~EditorWithServer() {
    token_.Cancel();
    app->StopLanguageServer(Context());
  }
  EditorWithServer(const EditorWithServer&) = delete;
  EditorWithServer& operator=(const EditorWithServer&) = delete;

  // Turns the loop (duties, layout, drawing, queued events) until the condition holds.
  template <class Pred>
  bool TurnUntil(Pred pred) {
    return zg::testing::TurnUntil(*app, pred);
  }
  bool Ready() {
    return TurnUntil([&] { return app->language().Session().Ready(); });
  }

 private:
  // The journals of what the tests edit, out of the user's own.
  TempDir state_{"editor-state"};
  ScopedEnv stateHome_;
  Context token_ = Context().WithCancel();

 public:
  std::unique_ptr<MemoryScreen> screen;
  std::unique_ptr<app::App> app;  // last: goes first
};

}  // namespace zg::testing
