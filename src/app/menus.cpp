// The menu tree, the status items and the status line.

#include "acp/agent.hpp"
#include "app/app.hpp"
#include "ui/draw.hpp"

#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

using ui::MenuItem;
using Item = std::shared_ptr<MenuItem>;

Item item(std::string label, std::string shortcut, std::function<void()> action,
          std::function<bool()> enabled = {}) {
  return MenuItem::NewItem(std::move(label), std::move(shortcut), std::move(action), std::move(enabled));
}

Item separator() { return MenuItem::NewSeparator(); }

}  // namespace

ui::Menus App::allMenus() {
  auto window = [this] { return hasWindow(); };
  // An Edit command: the active editor view's operation, nothing for other windows.
  auto onView = [this](auto operation) {
    return std::function<void()>([this, operation] { withView([&](editor::View& v) { (v.*operation)(); }); });
  };
  auto menu = [](std::string label, ui::MenuItems items) {
    return ui::Menu::NewMenu(std::move(label), std::move(items));
  };

  ui::Menus bar;
  bar.push_back(menu("~F~ile", {
      item("~N~ew", "F4", [this] { NewFile(); }),
      item("~O~pen…", "F3", [this] { OpenFile(); }),
      item("~S~ave", "F2", [this] { SaveFile(); }, window),
      item("Save ~a~s…", "", [this] { SaveFileAs(); }, window),
      separator(),
      item("~C~lose", "Ctrl-W", [this] { CloseFile(); }, window),
      separator(),
      item("E~x~it", "Alt-X", [this] { Quit(); }),
  }));
  bar.push_back(menu("~E~dit", {
      item("~U~ndo", "Ctrl-Z", onView(&editor::View::Undo), window),
      item("~R~edo", "Ctrl-R", onView(&editor::View::Redo), window),
      separator(),
      item("~I~nsert line", "Ctrl-N", onView(&editor::View::InsertLine), window),
      item("~D~elete line", "Ctrl-Y", onView(&editor::View::DeleteLine), window),
      separator(),
      item("Cu~t~", "Shift-Del", onView(&editor::View::Cut), window),
      item("~C~opy", "Ctrl-Ins", onView(&editor::View::Copy), window),
      item("~P~aste", "Shift-Ins", [this] { PasteClipboard(); }, window),
      separator(),
      item("Select ~a~ll", "Ctrl-A", onView(&editor::View::SelectAll), window),
  }));
  bar.push_back(menu("~S~earch", {
      item("~F~ind…", "Ctrl-F", [this] { Find(); }, window),
      item("Find ~n~ext", "F7", [this] { FindNext(); }, window),
      item("Find ~p~revious", "Shift-F7", [this] { FindPrevious(); }, window),
      separator(),
      item("~G~o to line…", "Ctrl-G", [this] { GoToLine(); }, window),
  }));
  bar.push_back(menu("~R~un", {
      item("~C~ompletion", "Ctrl-Space", [this] { RequestCompletion(); }, window),
      separator(),
      item("~L~anguage server status", "", [this] { ShowLanguageStatus(); }),
  }));
  bar.push_back(menu("~C~ode", {
      item("~D~escribe symbol", "F1", [this] { DescribeSymbol(); }, window),
      separator(),
      item("~G~o to definition", "F12", [this] { GoToDefinition(); }, window),
      item("Go to ~t~ype definition", "", [this] { GoToTypeDefinition(); }, window),
      item("Find ~i~mplementations…", "", [this] { FindImplementations(); }, window),
      item("Find ~r~eferences…", "Shift-F12", [this] { FindReferences(); }, window),
      separator(),
      item("Symbol in ~f~ile…", "", [this] { SymbolInFile(); }, window),
      item("Symbol in ~p~roject…", "Ctrl-T", [this] { SymbolInProject(); }),
      separator(),
      item("Pro~b~lems…", "", [this] { ShowProblems(); }),
  }));
  bar.push_back(menu("~O~ptions", {
      item("~T~heme…", "", [this] { ChooseTheme(); }),
      item("~L~ine numbers", "", [this] { ToggleLineNumbers(); }, window),
      separator(),
      item("~C~reate project settings", "", [this] { CreateProjectSettings(); },
           [this] { return !HasProjectSettings(); }),
      item("~P~roject settings…", "", [this] { OpenProjectSettings(); },
           [this] { return HasProjectSettings(); }),
  }));
  bar.push_back(menu("~W~indow", {
      item("~N~ext", "F6", [this] { desktop_->Next(); }, window),
      separator(),
      item("New ~t~erminal", "F8", [this] { NewTerminal(); }),
      item("~P~roject tree", "F9", [this] { ProjectTree(); }),
      separator(),
      item("~T~ile", "", [this] { desktop_->Tile(); }, window),
      item("~C~ascade", "", [this] { desktop_->Cascade(); }, window),
      item("~M~aximise", "", [this] { MaximizeWindow(); }, window),
      separator(),
      item("~L~ist…", "Alt-0", [this] { ListWindows(); }, window),
  }));
  auto snippetsMenu = menu("S~n~ippets", {});
  snippetsMenu->OnOpen = [this, m = std::weak_ptr<ui::Menu>(snippetsMenu)] {
    if (auto sm = m.lock()) sm->Items = snippetItems();
  };
  bar.push_back(snippetsMenu);
  auto agentMenu = menu("~A~gent", agentItems());
  agentMenu->OnOpen = [this, m = std::weak_ptr<ui::Menu>(agentMenu)] {
    if (auto am = m.lock()) am->Items = agentItems();
  };
  bar.push_back(agentMenu);
  std::string defaultMenu = tools::DefaultMenuName(profile_);
  auto toolsMenu = menu(profile_.ToolsMenu, {});
  toolsMenu->OnOpen = [this, defaultMenu, m = std::weak_ptr<ui::Menu>(toolsMenu)] {
    auto tm = m.lock();
    if (!tm) return;
    ui::MenuItems items = toolItems(defaultMenu);
    if (!items.empty()) items.push_back(separator());
    items.push_back(item("~C~reate tools file", "", [this] { CreateTools(); }, [this] { return !HasProjectTools(); }));
    items.push_back(item("~O~pen tools file", "", [this] { OpenTools(); }, [this] { return HasProjectTools(); }));
    tm->Items = std::move(items);
  };
  bar.push_back(toolsMenu);

  // Further menus named by the tools, between the tools menu and Help, with hot letters that
  // do not clash with the fixed menus' (Help's own letter included).
  auto help = menu("~H~elp", {
      item("~K~eyboard", "", [this] { ShowKeyboardHelp(); }),
      item("~A~bout", "", [this] { ShowAbout(); }),
  });
  ui::Menus fixed = bar;
  fixed.push_back(help);
  std::set<char32_t> taken = takenHotKeys(fixed);
  std::string cwd = CurrentDir();
  if (auto list = tools::Load(cwd.empty() ? "." : cwd, profile_)) {
    for (const auto& name : list->MenuNames()) {
      if (name == defaultMenu) continue;
      auto extra = menu(hotKeyLabel(name, taken), {});
      extra->OnOpen = [this, name, m = std::weak_ptr<ui::Menu>(extra)] {
        if (auto em = m.lock()) em->Items = toolItems(name);
      };
      bar.push_back(extra);
    }
  }
  bar.push_back(help);
  return bar;
}

ui::MenuItems App::toolItems(const std::string& menuName) {
  std::string cwd = CurrentDir();
  auto list = tools::Load(cwd.empty() ? "." : cwd, profile_);
  if (!list) return {item("Cannot read tools", "", {}, [] { return false; })};
  ui::MenuItems items;
  for (const auto& tool : list->In(menuName)) items.push_back(item(tool.Name, "", [this, tool] { RunTool(tool); }));
  return items;
}

std::set<char32_t> takenHotKeys(const ui::Menus& menus) {
  std::set<char32_t> taken;
  for (const auto& m : menus) {
    if (auto hk = ui::SplitHotKey(m->Label); hk.index >= 0) taken.insert(hk.rune);
  }
  return taken;
}

std::string hotKeyLabel(const std::string& name, std::set<char32_t>& taken) {
  ui::HotKey hk = ui::SplitHotKey(name);
  if (hk.index >= 0 && !taken.contains(hk.rune)) {
    taken.insert(hk.rune);
    return name;
  }
  std::u32string plain = hk.index >= 0 ? hk.plain : unicode::Decode(name);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    char32_t lower = unicode::ToLower(plain[i]);
    if (!unicode::IsLetter(plain[i]) || taken.contains(lower)) continue;
    taken.insert(lower);
    return unicode::Encode(plain.substr(0, i)) + "~" + unicode::Encode(plain.substr(i, 1)) + "~" +
           unicode::Encode(plain.substr(i + 1));
  }
  return unicode::Encode(plain);
}

App::projectFile App::toolsFile() const {
  std::string title = tools::DefaultMenuName(profile_);
  return {title, profile_.ProjectDir() + "/tools.toml", title + " ▸ " + ui::PlainLabel("~C~reate tools file"),
          [this](const std::string& dir) { return tools::Exists(dir, profile_); },
          [this](const std::string& dir) { return tools::Path(dir, profile_); }};
}

void App::CreateTools() {
  createProjectFile(tools::DefaultMenuName(profile_),
                    [this](const std::string& dir) { return tools::Create(dir, profile_); }, tools::ErrExists);
}

void App::OpenTools() { openProjectFile(toolsFile()); }

FileStamp toolsFileStamp(const profile::Profile& profile) {
  std::string cwd = CurrentDir();
  return cwd.empty() ? FileStamp{} : StampOf(tools::Path(cwd, profile));
}

void App::refreshToolMenus() {
  FileStamp stamp = toolsFileStamp(profile_);
  if (stamp == toolsStamp_) return;
  toolsStamp_ = stamp;
  menu_->SetMenus(allMenus());
}

ui::MenuItems App::agentItems() {
  ui::MenuItems items;
  std::string cwd = CurrentDir();
  auto agents = acp::Load(cwd.empty() ? "." : cwd, profile_);
  if (!agents) {
    items.push_back(item("(the agents file has an error)", "", {}, [] { return false; }));
  } else if (agents->empty()) {
    items.push_back(item("(no agents configured)", "", {}, [] { return false; }));
  } else {
    for (const auto& a : *agents) {
      items.push_back(item(a.Name, "", [this, name = a.Name] { NewAgent(name); }));
    }
  }
  items.push_back(separator());
  items.push_back(item("~C~ancel turn", "Esc", [this] { CancelAgentTurn(); },
                                        [this] { return agentTurnRunning(); }));
  items.push_back(item("Create agents ~f~ile", "", [this] { CreateAgentsFile(); },
                                        [this] { return hasNoAgentsFile(); }));
  items.push_back(item("Agent ~s~tatus", "", [this] { AgentStatus(); }));
  return items;
}

std::vector<ui::StatusItem> App::statusItems() {
  auto entry = [](std::string key, std::string label, std::function<void()> action) {
    return ui::StatusItem{std::move(key), std::move(label), std::move(action)};
  };
  return {
      entry("F1", "Describe", [this] { DescribeSymbol(); }),
      entry("F2", "Save", [this] { SaveFile(); }),
      entry("F3", "Open", [this] { OpenFile(); }),
      entry("F6", "Window", [this] { desktop_->Next(); }),
      entry("F7", "Next", [this] { FindNext(); }),
      entry("F10", "Menu", [this] { menu_->OpenMenu(0); }),
      entry("Alt-X", "Exit", [this] { Quit(); }),
  };
}

void App::updateStatus() {
  auto* v = activeView();
  if (!v) {
    status_->SetExtra(language_->Status());
  } else if (auto err = language_->FirstError(v->Buffer().Path())) {
    status_->SetExtra(v->CursorStatus() + "  ⚠ " + err->Message);
  } else {
    status_->SetExtra(v->CursorStatus() + "  " + language_->Status());
  }
}

void App::ShowKeyboardHelp() {
  ShowMessage("Keyboard",
              "F2 Save     F3 Open     F4 New\n"
              "F6 Next window          F7 Find next\n"
              "F10 Menu    F12 Go to definition\n"
              "Ctrl-F Find     Ctrl-G Go to line\n"
              "Ctrl-Space Completion\n"
              "Alt-1…9 Window          Alt-X Exit");
}

}  // namespace zg::app
