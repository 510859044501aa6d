#include "app/app.hpp"

#include <algorithm>

#include "journal/state_dir.hpp"
#include "ui/draw.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

App::App(Screen& screen, const std::string& themeName, std::unique_ptr<workspace::Project> project)
    : screen_(screen),
      project_(std::move(project)),
      documents_(std::make_unique<workspace::Documents>()),
      desktop_(ui::Desktop::NewDesktop()),
      status_(ui::StatusBar::NewStatusBar({})),
      clipboard_(std::make_shared<editor::Clipboard>()),
      stateDir_(journal::StateDir(profile_.Slug)),
      stateWriter_(journal::JournalDir(stateDir_), stateCallbacks()),
      fileWatch_(defaultFileWatchInterval, [this] { post([this] { reloadChangedFiles(); }); }),
      autosave_(*this, [this] { saveDueDocuments(); }),
      language_(*this, profile_),
      completion_(*this, language_),
      jumps_(*this),
      rename_(*this, language_),
      formatting_(*this, language_),
      codeActions_(*this, language_),
      signatures_(*this, language_),
      highlights_(*this, language_),
      terminals_(*this),
      agents_(*this),
      places_(*this),
      tools_(*this, terminals_, places_, [this] { reloadAfterTools(); }),
      tree_(*this),
      results_(*this, places_),
      debugging_(*this, terminals_),
      recovery_(*this, stateWriter_),
      recent_(*this, stateWriter_, projectStateFile("recent.json")),
      goToFile_(*this),
      desktopState_(*this, stateWriter_, projectStateFile("desktop.json")) {
  setTheme(themeName);
  screen_.EnablePaste();
  menu_ = ui::MenuBar::NewMenuBar(allMenus());
  status_->SetItems(statusItems());
  documents_->Subscribe([this](const workspace::Event& e) { followDocument(e); });
  const auto& s = project_->Settings();
  autosave_.Configure(s.Autosave, s.AutosaveDelay);
  fileWatch_.Changed(project_->WatchedPaths());
}

App::~App() {
  // The panes stop what runs in them (shells, agents and their threads) while the features
  // they report to are still here.
  auto windows = desktop_->Windows();
  for (const auto& w : windows) {
    if (auto* pane = paneOf(*w)) pane->Close();
    desktop_->Remove(w);
  }
  modals_.clear();
}

journal::Writer::Callbacks App::stateCallbacks() {
  journal::Writer::Callbacks callbacks;
  callbacks.OnTextWanted = [this](journal::JournalId id) { post([this, id] { recovery_.Keeper().WantText(id); }); };
  callbacks.OnError = [this](const std::string& error) { post([this, error] { Message(error); }); };
  return callbacks;
}

std::string App::projectStateFile(const std::string& name) const {
  std::string dir = journal::ProjectStateDir(stateDir_, projectDir_);
  return dir.empty() ? std::string() : JoinPath(dir, name);
}

void App::setTheme(const std::string& name) {
  auto loaded = theme::Load(name, profile_.ThemeDir());
  if (loaded) {
    theme_ = *loaded;
    themeName_ = name;
  } else {
    theme_ = theme::Default(profile_.ThemeDir());
    themeName_ = theme::DefaultName;
  }
  applyCursorStyle();
}

void App::applyCursorStyle() {
  screen_.SetCursorStyle(CursorShape::SteadyBlock, theme_.Style("editor.cursor").bg);
}

// The way onto the loop.

void App::post(std::function<void()> fn) {
  {
    std::lock_guard lock(postedMu_);
    posted_.push_back(std::move(fn));
  }
  if (!wakePending_.exchange(true)) screen_.PostEvent(InterruptEvent{});
}

void App::runPosted() {
  // Cleared before the tasks are taken: whatever is posted from now on wakes the loop again.
  wakePending_ = false;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard lock(postedMu_);
    tasks.swap(posted_);
  }
  for (auto& t : tasks) t();
}

std::size_t App::waitingPosts() const {
  std::lock_guard lock(postedMu_);
  return posted_.size();
}

// Geometry, windows and dialogs.

ui::Rect App::screenRect() const { return {0, 0, screen_.Width(), screen_.Height()}; }

ui::Rect App::desktopRect() const {
  return {0, menuBarHeight, screen_.Width(), std::max(screen_.Height() - menuBarHeight - statusBarHeight, 0)};
}

ui::Rect App::newWindowBounds() const {
  ui::Rect d = desktopRect();
  int off = (windowsOpened_ % maxWindowOffsets) * newWindowOffset;
  return {d.X + off, d.Y + off, std::max(d.W - off - 2, ui::MinWindowWidth),
          std::max(d.H - off, ui::MinWindowHeight)};
}

std::shared_ptr<ui::Window> App::addWindow(std::shared_ptr<Pane> pane, bool focus) {
  auto window = ui::Window::NewWindow(pane->Title(), pane);
  pane->Attach(window);
  std::weak_ptr<ui::Window> weak = window;
  window->OnClose = [this, weak] {
    if (auto w = weak.lock()) closeWindow(w);
    return true;
  };
  window->SetBounds(newWindowBounds());
  auto active = desktop_->Active();
  desktop_->Add(window);
  if (!focus && active) desktop_->Focus(active);
  ++windowsOpened_;
  return window;
}

void App::removeWindow(const std::shared_ptr<ui::Window>& window) {
  desktop_->Remove(window);
  completion_.Box().Hide();
  signatures_.Close();
}

Pane* App::paneOf(const ui::Window& window) const { return dynamic_cast<Pane*>(window.Content().get()); }

EditorPane* App::editorPane(const ui::Window& window) const {
  return dynamic_cast<EditorPane*>(paneOf(window));
}

void App::pushModal(std::shared_ptr<ui::Dialog> dialog, std::function<void(ui::Result)> onClose) {
  completion_.Box().Hide();
  signatures_.Close();
  modals_.push_back({std::move(dialog), std::move(onClose)});
}

std::shared_ptr<ui::Dialog> App::topModal() const {
  return modals_.empty() ? nullptr : modals_.back().dialog;
}

void App::ShowMessage(const std::string& title, const std::string& message) {
  pushModal(ui::NewMessageDialog(title, message, screenRect()));
}

void App::Message(const std::string& text) { status_->SetMessage(text); }

void App::settleModals() {
  while (!modals_.empty() && modals_.back().dialog->Result() != ui::ResultNone) {
    modal top = std::move(modals_.back());
    modals_.pop_back();
    if (top.onClose) top.onClose(top.dialog->Result());
  }
}

// The loop.

Result<void> App::Run() {
  fileWatch_.Start();
  while (!quitting_) {
    layout();
    draw();
    // After the frame, so the copy of a large text for the server never holds up what the
    // user sees. Changes wait while the server still takes earlier ones; the writer's report
    // that it is done brings the loop back here.
    language_.SendChanges();
    auto event = screen_.PollEvent();
    if (!event) break;
    drain(std::move(*event));
  }
  fileWatch_.Stop();
  return {};
}

// Handles `first` and what comes after it until the frame interval is over. When the events
// run out early, the frame is drawn at once if the user did something (a key, the mouse, a
// paste, a resize); wake-ups alone wait out the interval for more, so a stream of them is
// drawn once an interval and not once a wake-up.
void App::drain(Event first) {
  bool fromUser = false;
  std::optional<Event> event = std::move(first);
  while (event && !quitting_) {
    fromUser = fromUser || !std::holds_alternative<InterruptEvent>(*event);
    handle(*event);
    auto sinceFrame = std::chrono::steady_clock::now() - lastFrame_;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(frameInterval - sinceFrame);
    if (left.count() <= 0) return;
    event = screen_.TryPollEvent();
    if (!event && !fromUser) event = screen_.TryPollEvent(left);
  }
}

void App::layout() {
  int w = screen_.Width(), h = screen_.Height();
  menu_->SetBounds({0, 0, w, menuBarHeight});
  status_->SetBounds({0, h - statusBarHeight, w, statusBarHeight});
  desktop_->SetBounds(desktopRect());
}

void App::draw() {
  lastFrame_ = std::chrono::steady_clock::now();
  // What follows the cursor looks at where it rests now.
  signatures_.Follow();
  highlights_.Follow();
  ui::Painter painter(screen_);
  screen_.HideCursor();
  debugging_.RefreshMarks();
  desktop_->Draw(painter.Sub(desktop_->Bounds()), theme_);
  updateStatus();
  status_->Draw(painter, theme_);
  menu_->Draw(painter, theme_);
  for (auto& m : modals_) m.dialog->Draw(painter, theme_);
  signatures_.Box().Draw(painter, theme_);
  completion_.Box().Draw(painter, theme_);
  screen_.Show();
}

void App::handle(const Event& event) {
  std::visit(
      [this](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, MouseEvent>) {
          handleMouse(e);
        } else if constexpr (std::is_same_v<T, PasteEvent>) {
          handlePaste(e);
        } else if constexpr (std::is_same_v<T, KeyEvent>) {
          handleKey(e);
        } else if constexpr (std::is_same_v<T, ResizeEvent>) {
          resize();
        } else if constexpr (std::is_same_v<T, InterruptEvent>) {
          runPosted();
        } else if constexpr (std::is_same_v<T, SignalEvent>) {
          endBySignal(e.signal);
        }
      },
      event);
  settleModals();
  // Whatever the event changed is announced once, before the frame shows it.
  documents_->AnnounceChanges();
}

}  // namespace zg::app
