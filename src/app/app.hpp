#pragma once
// The application: owns the terminal screen, the desktop of windows, the menu bar, the status
// bar and the stack of modal dialogs, and runs the one event loop. Everything that happens on
// other threads is recorded there and announced with `wake`; the loop picks it up in its
// periodic duties before drawing the next frame.
//
// The operations are spread over one source file per feature area (app.cpp for the loop,
// keys.cpp for event dispatch, menus.cpp for the menu tree, …).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events.hpp"
#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "profile/profile.hpp"
#include "theme/theme.hpp"
#include "ui/desktop.hpp"
#include "ui/dialog.hpp"
#include "ui/menu_bar.hpp"
#include "ui/status_bar.hpp"
#include "version/version.hpp"

namespace zg::app {

inline constexpr int menuBarHeight = 1;
inline constexpr int statusBarHeight = 1;
inline constexpr int newWindowOffset = 2;
inline constexpr int maxWindowOffsets = 8;
inline constexpr auto defaultFileWatchInterval = std::chrono::seconds(1);

std::string aboutText(const std::string& name, const std::string& language,
                      const std::string& themeName, const version::Info& info);

class App {
 public:
  using Clock = std::chrono::system_clock;

  App(Screen& screen, const std::string& themeName, profile::Profile profile);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The loop; returns when Exit sets quitting or the screen delivers no more events.
  Result<void> Run();
  // Posts an InterruptEvent; safe from any thread.
  void wake();

  void pushModal(std::shared_ptr<ui::Dialog> dialog, std::function<void(ui::Result)> onClose = {});
  void ShowMessage(const std::string& title, const std::string& message);
  void Message(const std::string& text);

  ui::Rect screenRect() const;
  ui::Rect desktopRect() const;
  ui::Rect newWindowBounds() const;
  bool hasWindow() const { return desktop_->Active() != nullptr; }

  void setTheme(const std::string& name);
  void applyCursorStyle();

  // One turn's parts, public so tests can drive the loop step by step.
  void tick();
  void layout();
  void draw();
  void handle(const Event& event);
  void settleModals();

  // The project settings in use (theme is applied before New, so it is not used here).
  void UseSettings(const std::string& theme, bool autosave, std::chrono::nanoseconds delay,
                   const std::string& path);

  // Commands.
  void Quit();
  void ChooseTheme();
  void ListWindows();
  void MaximizeWindow();
  void ShowAbout();
  void ShowKeyboardHelp();

  // Adds a window at newWindowBounds, counting it for the placement of the next one.
  void addWindow(const std::shared_ptr<ui::Window>& window);

  // Accessors for the other parts of the application and for tests.
  Screen& screen() { return screen_; }
  const profile::Profile& profile() const { return profile_; }
  const theme::Theme& theme() const { return theme_; }
  const std::string& themeName() const { return themeName_; }
  ui::Desktop& desktop() { return *desktop_; }
  ui::MenuBar& menu() { return *menu_; }
  ui::StatusBar& status() { return *status_; }
  std::size_t modalCount() const { return modals_.size(); }
  std::shared_ptr<ui::Dialog> topModal() const;
  bool quitting() const { return quitting_; }
  void setQuitting() { quitting_ = true; }
  int windowsOpened() const { return windowsOpened_; }

 private:
  struct modal {
    std::shared_ptr<ui::Dialog> dialog;
    std::function<void(ui::Result)> onClose;
  };

  // keys.cpp
  void handleKey(const KeyEvent& key);
  bool handleShortcut(const KeyEvent& key);
  bool terminalTakesKey(const KeyEvent& key) const;
  void handleMouse(const MouseEvent& event);
  void handlePaste(const PasteEvent& event);
  void resize();
  // menus.cpp
  ui::Menus allMenus();
  std::vector<ui::StatusItem> statusItems();
  void updateStatus();

  Screen& screen_;
  profile::Profile profile_;
  theme::Theme theme_;
  std::string themeName_;
  std::shared_ptr<ui::Desktop> desktop_;
  std::shared_ptr<ui::MenuBar> menu_;
  std::shared_ptr<ui::StatusBar> status_;
  std::vector<modal> modals_;
  bool pasting_ = false;
  std::vector<KeyEvent> pasted_;
  int windowsOpened_ = 0;
  std::string settingsPath_;
  struct {
    bool enabled = false;
    std::chrono::nanoseconds delay = std::chrono::seconds(2);
  } autosave_;
  bool quitting_ = false;
};

}  // namespace zg::app
