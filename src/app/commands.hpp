#pragma once
// The command table: every fixed command of the menus, the global shortcuts and the status
// bar, in one place. The menus, the key dispatch and the status items are built from it.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/events.hpp"

namespace zg::app {

class App;

enum class Command : std::uint8_t {
  New, Open, Save, SaveAs, Close, Exit,
  Undo, Redo, InsertLine, DeleteLine, Cut, Copy, Paste, SelectAll,
  Find, FindNext, FindPrevious, Replace, FindInFiles, ReplaceInFiles, NextResult, PreviousResult, GoToLine,
  Completion, LanguageStatus,
  Describe, Definition, TypeDefinition, Implementations, References, SymbolInFile, SymbolInProject, Problems,
  Theme, LineNumbers, CreateSettings, ProjectSettings,
  NextWindow, NewWindowOnFile, NewTerminal, ProjectTree, Tile, Cascade, Maximise, WindowList,
  KeyboardHelp, About,
  OpenMenu,
  Separator,  // not a command: a line between menu items
};

// A key that runs a command wherever the focus is. Modifiers in mods must be held; others may
// be held too (Ctrl-W is Ctrl-W with Shift as well). A character key matches either case.
struct Shortcut {
  Key key = Key::Rune;
  char32_t ch = 0;
  std::uint8_t mods = ModNone;
  bool Matches(const KeyEvent& event) const;
};

struct CommandInfo {
  Command id;
  const char* label;    // the menu label with its hot letter; "" when not in a menu
  const char* keyText;  // the key shown beside it, handled here or by the active view
  std::optional<Shortcut> key;
  bool (*enabled)(const App&);  // nullptr: always enabled
  void (*run)(App&);
};

std::span<const CommandInfo> Commands();
const CommandInfo& CommandOf(Command id);
// The command of the global shortcut the key is; when two match (F7 and Shift-F7), the one
// asking for more modifiers.
const CommandInfo* ShortcutCommand(const KeyEvent& key);

}  // namespace zg::app
