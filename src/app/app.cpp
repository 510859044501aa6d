#include "app/app.hpp"

#include <algorithm>

#include "ui/draw.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

App::App(Screen& screen, const std::string& themeName, profile::Profile profile)
    : screen_(screen),
      profile_(std::move(profile)),
      desktop_(ui::Desktop::NewDesktop()),
      status_(ui::StatusBar::NewStatusBar({})),
      clipboard_(std::make_shared<editor::Clipboard>()),
      completion_(std::make_shared<CompletionBox>()) {
  language_ = std::make_unique<Language>(profile_.Server, profile_.Name, [this] { wake(); });
  setTheme(themeName);
  screen_.EnablePaste();
  toolsStamp_ = toolsFileStamp(profile_);
  menu_ = ui::MenuBar::NewMenuBar(allMenus());
  status_->SetItems(statusItems());
  completion_->OnAccept = [this](const lsp::CompletionItem& item) { acceptCompletion(item); };
}

App::~App() {
  closeAllTerminals();
  closeAgents();
  // The sessions' threads use the permission queue and the loop's task list: they are joined
  // here, before those go.
  agents_.clear();
}

void App::UseSettings(const std::string&, bool autosave, std::chrono::nanoseconds delay,
                      const std::string& path) {
  settingsPath_ = path;
  applyLoadedSettings({"", autosave, delay});
}

void App::setTheme(const std::string& name) {
  auto loaded = theme::Load(name, profile_.ThemeDir());
  if (loaded) {
    theme_ = *loaded;
    themeName_ = name;
  } else {
    theme_ = theme::Default(profile_.ThemeDir());
    themeName_ = "zarvo-classic";
  }
  applyCursorStyle();
}

void App::applyCursorStyle() {
  screen_.SetCursorStyle(CursorShape::SteadyBlock, theme_.Style("editor.cursor").bg);
}

void App::wake() { screen_.PostEvent(InterruptEvent{}); }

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

void App::addWindow(const std::shared_ptr<ui::Window>& window) {
  window->SetBounds(newWindowBounds());
  desktop_->Add(window);
  ++windowsOpened_;
}

void App::pushModal(std::shared_ptr<ui::Dialog> dialog, std::function<void(ui::Result)> onClose) {
  completion_->Hide();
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

Result<void> App::Run() {
  auto watcher = watchFiles();
  while (!quitting_) {
    tick();
    layout();
    draw();
    auto event = screen_.PollEvent();
    if (!event) break;
    handle(*event);
  }
  return {};
}

void App::tick() {
  runLoopTasks();
  announceOpenDocuments();
  sendDocumentChanges();
  refreshToolMenus();
  refreshRunningTool();
  reloadAfterTools();
  reloadChangedFiles();
  saveDueDocuments();
  refreshTerminalTitles();
  refreshAgentTitles();
  askNextPermission();
  refreshMarks();
}

void App::layout() {
  int w = screen_.Width(), h = screen_.Height();
  menu_->SetBounds({0, 0, w, menuBarHeight});
  status_->SetBounds({0, h - statusBarHeight, w, statusBarHeight});
  desktop_->SetBounds(desktopRect());
}

void App::draw() {
  ui::Painter painter(screen_);
  screen_.HideCursor();
  desktop_->Draw(painter.Sub(desktop_->Bounds()), theme_);
  updateStatus();
  status_->Draw(painter, theme_);
  menu_->Draw(painter, theme_);
  for (auto& m : modals_) m.dialog->Draw(painter, theme_);
  completion_->Draw(painter, theme_);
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
        } else if constexpr (std::is_same_v<T, SignalEvent>) {
          endBySignal(e.signal);
        }
      },
      event);
  announceOpenDocuments();
  settleModals();
}

}  // namespace zg::app
