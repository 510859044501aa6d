// The menu tree and the status items, built from the command table; the tools, snippets and
// agent menus, whose items come from files; and the status line.

#include "app/app.hpp"
#include "app/commands.hpp"
#include <span>
#include "platform/unicode.hpp"
#include "tools/tools_file.hpp"
#include "ui/draw.hpp"

namespace zg::app {

namespace {

using ui::MenuItem;
using C = Command;

// Menu items for commands of the table.
ui::MenuItems commandItems(App& app, std::initializer_list<Command> commands) {
  // The items keep a reference to the app and their own copies of the table's functions, so the
  // app must outlive the menus built here.
  ui::MenuItems items;
  for (Command id : commands) {
    if (id == C::Separator) {
      items.push_back(MenuItem::NewSeparator());
      continue;
    }
    const CommandInfo& c = CommandOf(id);
    std::function<bool()> enabled;
    // A command without a test of its own leaves this function empty, and the item is made with
    // the empty function. The test runs later, when the menu asks, so it sees the app's state at
    // that moment.
    if (c.enabled) enabled = [&app, e = c.enabled] { return e(app); };
    items.push_back(MenuItem::NewItem(c.label, c.keyText, [&app, run = c.run] { run(app); }, std::move(enabled)));
  }
  return items;
}

// A menu whose items are commands of the table.
std::shared_ptr<ui::Menu> commandMenu(App& app, std::string label, std::initializer_list<Command> commands) {
  return ui::Menu::NewMenu(std::move(label), commandItems(app, commands));
}

// The Run menu: completion and the language server, then the debugger's commands, with its
// windows in a submenu.
std::shared_ptr<ui::Menu> runMenu(App& app) {
  ui::MenuItems items = commandItems(
      app, {C::Completion, C::Separator, C::LanguageStatus, C::Separator, C::StartDebugging, C::Continue, C::StepOver,
            C::StepInto, C::StepOut, C::Pause, C::Restart, C::StopDebugging, C::Separator, C::ToggleBreakpoint,
            C::BreakpointOptions, C::FunctionBreakpoint});
  items.push_back(MenuItem::NewSubmenu(
      "Debug ~w~indows",
      commandItems(app, {C::CallStack, C::Variables, C::Watches, C::DebugConsole, C::BreakpointsWindow})));
  // This second group opens with its own separator, which keeps the submenu apart from the debug
  // file commands.
  for (auto& item : commandItems(app, {C::Separator, C::CreateDebugFile, C::OpenDebugFile})) items.push_back(item);
  return ui::Menu::NewMenu("~R~un", std::move(items));
}

// A menu whose items are made anew each time it opens.
std::shared_ptr<ui::Menu> liveMenu(std::string label, std::function<ui::MenuItems()> items) {
  auto menu = ui::Menu::NewMenu(std::move(label), {});
  // The menu owns this callback, so a shared pointer to itself in here would be a cycle that keeps
  // the menu alive for good. The weak pointer avoids that. Until the first opening the menu is
  // empty, unless the caller fills it.
  menu->OnOpen = [m = std::weak_ptr<ui::Menu>(menu), items = std::move(items)] {
    if (auto open = m.lock()) open->Items = items();
  };
  return menu;
}

// A status item: a command's key, a label, and the command.
struct shown {
  Command id;
  const char* label;
};

// Taking a span lets the callers pass fixed arrays of different lengths. Key text, label and
// function are taken out here, so the array may go as soon as this returns.
std::vector<ui::StatusItem> shownItems(App& app, std::span<const shown> items) {
  std::vector<ui::StatusItem> out;
  for (const auto& item : items) {
    const CommandInfo& c = CommandOf(item.id);
    out.push_back({c.keyText, item.label, [&app, run = c.run] { run(app); }});
  }
  return out;
}

}  // namespace

// Builds the whole bar from left to right: the fixed menus, Snippets, Agent, the profile's tools
// menu, one menu for each further name the tools use, and Help at the end.
ui::Menus App::allMenus() {
  auto file = commandMenu(*this, "~F~ile",
                          {C::New, C::Open, C::GoToFile, C::Save, C::SaveAs, C::Separator, C::Close, C::Separator, C::Exit});
  auto recent = MenuItem::NewSubmenu("~R~ecent", recent_.MenuItems());
  // Position 3 is right after New, Open and GoToFile, so the submenu stands before Save. Adding or
  // removing an entry among those first three means changing this number.
  file->Items.insert(file->Items.begin() + 3, recent);
  // The callback shares the submenu item inserted above and refills it each time File opens. It
  // holds the submenu and not File itself, so no cycle arises.
  file->OnOpen = [this, recent] { recent->Items = recent_.MenuItems(); };
  ui::Menus bar{
      file,
      commandMenu(*this, "~E~dit",
                  {C::Undo, C::Redo, C::Separator, C::InsertLine, C::DeleteLine, C::Separator, C::Cut, C::Copy,
                   C::Paste, C::Separator, C::SelectAll}),
      commandMenu(*this, "~S~earch",
                  {C::Find, C::FindNext, C::FindPrevious, C::Replace, C::Separator, C::FindInFiles, C::ReplaceInFiles,
                   C::NextResult, C::PreviousResult, C::Separator, C::GoToLine}),
      runMenu(*this),
      commandMenu(*this, "~C~ode",
                  {C::Describe, C::SignatureHelp, C::Separator, C::Definition, C::TypeDefinition, C::Implementations,
                   C::References, C::Back, C::Forward, C::Separator, C::SymbolInFile, C::SymbolInProject, C::Separator,
                   C::Rename, C::FormatDocument, C::FormatSelection, C::QuickFix, C::Separator, C::Problems}),
      commandMenu(*this, "~O~ptions", {C::Theme, C::LineNumbers, C::Separator, C::CreateSettings, C::ProjectSettings}),
      commandMenu(*this, "~W~indow",
                  {C::NextWindow, C::Separator, C::NewWindowOnFile, C::NewTerminal, C::ProjectTree, C::Separator, C::Tile, C::Cascade,
                   C::Maximise, C::Separator, C::WindowList}),
      liveMenu("S~n~ippets", [this] { return snippetItems(); }),
      liveMenu("~A~gent", [this] { return agents_.MenuItems(); }),
  };
  // The last menu is still Agent here. This has to stay ahead of the push of the tools menu, or
  // the agents' items would land in the wrong menu.
  bar.back()->Items = agents_.MenuItems();
  // Tools filed under this name are listed in the profile's tools menu. The loop further down
  // skips the name, so it does not get a second menu.
  std::string defaultMenu = tools::DefaultMenuName(profile_);
  bar.push_back(liveMenu(profile_.ToolsMenu, [this, defaultMenu] {
    ui::MenuItems items = tools_.Items(defaultMenu);
    if (!items.empty()) items.push_back(MenuItem::NewSeparator());
    // This item and the next have opposite tests, so one of them is enabled at a time: creating
    // while the project has no tools file, opening once it has one.
    items.push_back(MenuItem::NewItem("~C~reate tools file", "", [this] { CreateTools(); },
                                      [this] { return !HasProjectTools(); }));
    items.push_back(MenuItem::NewItem("~O~pen tools file", "", [this] { OpenTools(); },
                                      [this] { return HasProjectTools(); }));
    return items;
  }));

  // Further menus named by the tools, between the tools menu and Help, with hot letters that
  // do not clash with the fixed menus' (Help's own letter included).
  auto help = commandMenu(*this, "~H~elp", {C::KeyboardHelp, C::AllKeys, C::About});
  // A copy is used because Help's letter must count as taken while the bar itself goes without
  // Help until the tools' own menus are in.
  ui::Menus fixed = bar;
  fixed.push_back(help);
  std::set<char32_t> taken = takenHotKeys(fixed);
  if (const auto& list = project_->Tools()) {
    for (const auto& name : list->MenuNames()) {
      if (name == defaultMenu) continue;
      // The label call adds its letter to the taken set, so a later name cannot get the same one.
      // The name is copied into the callback, which runs long after this loop.
      bar.push_back(liveMenu(hotKeyLabel(name, taken), [this, name] { return tools_.Items(name); }));
    }
  }
  bar.push_back(help);
  return bar;
}

std::set<char32_t> takenHotKeys(const ui::Menus& menus) {
  std::set<char32_t> taken;
  for (const auto& m : menus) {
    // A negative index means the label marks no letter, so that menu reserves nothing.
    if (auto hk = ui::SplitHotKey(m->Label); hk.index >= 0) taken.insert(hk.rune);
  }
  return taken;
}

// Keeps the mark the name came with if its letter is free, and otherwise marks the first free
// letter. With b and u taken, "~B~uild" becomes "Bu~i~ld", and i joins the taken set.
std::string hotKeyLabel(const std::string& name, std::set<char32_t>& taken) {
  ui::HotKey hk = ui::SplitHotKey(name);
  if (hk.index >= 0 && !taken.contains(hk.rune)) {
    taken.insert(hk.rune);
    return name;
  }
  // The search works on whole code points, so a letter outside ASCII is not cut in two when the
  // marks go around it.
  std::u32string plain = hk.index >= 0 ? hk.plain : unicode::Decode(name);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    char32_t lower = unicode::ToLower(plain[i]);
    if (!unicode::IsLetter(plain[i]) || taken.contains(lower)) continue;
    taken.insert(lower);
    return unicode::Encode(plain.substr(0, i)) + "~" + unicode::Encode(plain.substr(i, 1)) + "~" +
           unicode::Encode(plain.substr(i + 1));
  }
  // With no letter free the label goes out without a mark, a clashing mark included, and the taken
  // set stays as it was.
  return unicode::Encode(plain);
}

// Menu names and hot letters are worked out only while the bar is built, so a new menu name in the
// tools shows up after this call and not on the next opening of a menu.
void App::refreshToolMenus() { menu_->SetMenus(allMenus()); }

std::vector<ui::StatusItem> App::statusItems() {
  constexpr shown items[] = {{C::Describe, "Describe"}, {C::Save, "Save"},         {C::Open, "Open"},
                             {C::NextWindow, "Window"}, {C::FindNext, "Next"}, {C::OpenMenu, "Menu"},
                             {C::Exit, "Exit"}};
  return shownItems(*this, items);
}

// While a debug session runs, its keys.
std::vector<ui::StatusItem> App::debugStatusItems() {
  constexpr shown items[] = {{C::Continue, "Continue"}, {C::StepOver, "Over"}, {C::StepInto, "Into"},
                             {C::StepOut, "Out"},        {C::StopDebugging, "Stop"}};
  return shownItems(*this, items);
}

void App::updateStatus() {
  // The items are replaced only when debugging starts or ends. Other calls leave them alone and
  // refresh just the text beside them.
  if (debugging_.Active() != debugStatus_) {
    debugStatus_ = !debugStatus_;
    status_->SetItems(debugStatus_ ? debugStatusItems() : statusItems());
  }
  auto w = desktop_->Active();
  auto* pane = w ? editorPane(*w) : nullptr;
  std::string waiting = language_.PendingNotice();
  // The first case that applies wins: debugger status, pending notice, the pane's first error,
  // then the session's status. While debugging, notices and errors are therefore not shown here.
  if (debugStatus_) {
    status_->SetExtra(pane ? pane->View().CursorStatus() : std::string(), debugging_.StatusText());
  } else if (!waiting.empty()) {
    status_->SetExtra(pane ? pane->View().CursorStatus() : std::string(), waiting);
  } else if (!pane) {
    status_->SetExtra("", language_.Session().Status());
  } else if (const auto& err = pane->FirstError()) {
    status_->SetExtra(pane->View().CursorStatus(), "⚠ " + *err);
  } else {
    status_->SetExtra(pane->View().CursorStatus(), language_.Session().Status());
  }
}

void App::ShowKeyboardHelp() {
  // This text is written by hand and not taken from the command table, so a key changed in the
  // table has to be changed here as well.
  ShowMessage("Keyboard",
              "F2 Save     F3 Open     F4 New\n"
              "F6 Next window          F7 Find next\n"
              "F10 Menu    F12 Go to definition\n"
              "Ctrl-F Find     Ctrl-G Go to line\n"
              "Ctrl-Space Completion\n"
              "Alt-1…9 Window          Alt-X Exit");
}

}  // namespace zg::app
