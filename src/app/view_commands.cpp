// Commands that change how things look or report on the editor: theme, window list, maximise,
// and the About box.

#include <fmt/format.h>

#include "app/app.hpp"
#include "ui/standard_dialogs.hpp"
#include "version/version.hpp"

namespace zg::app {

void App::ChooseTheme() {
  std::vector<std::string> names = theme::Available(profile_.ThemeDir());
  int selected = 0;
  // If the current theme is not among the names, the first row stays selected.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == themeName_) selected = static_cast<int>(i);
  }
  auto [dialog, list] = ui::NewChoiceDialog("Theme", names, selected, screenRect());
  pushModal(dialog, [this, names, list = list](ui::Result result) {
    int i = list->Selected();
    // The list may have no selected row, so the index is checked at both ends before it is used.
    if (result != ui::ResultOK || i < 0 || i >= static_cast<int>(names.size())) return;
    setTheme(names[static_cast<std::size_t>(i)]);
    // setTheme comes first, as both themeName_ and theme_ are read here. The message appears only
    // when rememberTheme returns true.
    if (rememberTheme(themeName_)) Message("Theme: " + theme_.Name());
  });
}

void App::ListWindows() {
  const auto& windows = desktop_->Windows();
  if (windows.empty()) return;
  std::vector<std::string> lines;
  for (const auto& w : windows) lines.push_back(fmt::format("{}. {}", w->Number(), w->Title()));
  // Kept in the same order as lines, so a row number picks its window. Weak pointers keep the
  // dialog from holding a window that closes meanwhile; lock then gives null and nothing is
  // focused.
  std::vector<std::weak_ptr<ui::Window>> targets(windows.begin(), windows.end());
  auto [dialog, list] =
      ui::NewChoiceDialog("Windows", lines, static_cast<int>(lines.size()) - 1, screenRect());
  pushModal(dialog, [this, targets, list = list](ui::Result result) {
    int i = list->Selected();
    if (result != ui::ResultOK || i < 0 || i >= static_cast<int>(targets.size())) return;
    if (auto w = targets[static_cast<std::size_t>(i)].lock()) desktop_->Focus(w);
  });
}

void App::MaximizeWindow() {
  if (auto w = desktop_->Active()) desktop_->ToggleMaximize(*w);
}

std::string aboutText(const std::string& name, const std::string& language,
                      const std::string& themeName, const version::Info& info) {
  std::string text = fmt::format("{} {}\n\nA text-mode editor for the {} language,\nwritten in C++.\n",
                                 name, info.Number, language);
  // Commit and build time are left out when empty, so a build without them shows no bare labels.
  if (!info.Commit.empty()) text += "\nCommit: " + info.Commit;
  if (auto built = info.BuiltAt(); !built.empty()) text += "\nBuilt:  " + built;
  text += "\nTheme:  " + themeName;
  return text;
}

void App::ShowAbout() {
  ShowMessage("About", aboutText(profile_.Name, profile_.Language, theme_.Name(), version::Current()));
}

// Hover receives the language lookup as a callback. When it returns false, the lookup is made
// directly.
void App::DescribeSymbol() {
  if (activeView()) {
    // While the program is stopped, a variable's value rather than what the server says.
    if (!debugging_.Hover([this] { language_.DescribeSymbol(); })) language_.DescribeSymbol();
  } else {
    ShowKeyboardHelp();
  }
}

void App::PasteClipboard() {
  // The agents get the first chance at the paste, and the view pastes only if they return false.
  if (!agents_.PasteClipboard()) withView([](editor::View& v) { v.Paste(); });
}

void App::copy(const std::string& text) {
  clipboard_->SetText(text);
  screen_.SetClipboard(text);
}

}  // namespace zg::app
