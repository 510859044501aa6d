#pragma once
// The command table: every fixed command of the menus, the global shortcuts and the status
// bar, in one place. The menus, the key dispatch and the status items are built from it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/events.hpp"

namespace zg::app {

class App;

enum class Command : std::uint8_t {
  New, Open, GoToFile, Save, SaveAs, Close, Exit,
  Undo, Redo, InsertLine, DeleteLine, Cut, Copy, Paste, SelectAll,
  Find, FindNext, FindPrevious, Replace, FindInFiles, ReplaceInFiles, NextResult, PreviousResult, GoToLine,
  Completion, LanguageStatus,
  StartDebugging, Continue, StepOver, StepInto, StepOut, Pause, Restart, StopDebugging,
  ToggleBreakpoint, BreakpointOptions, FunctionBreakpoint,
  CallStack, Variables, Watches, DebugConsole, BreakpointsWindow, CreateDebugFile, OpenDebugFile,
  Describe, Definition, TypeDefinition, Implementations, References, SymbolInFile, SymbolInProject, Problems,
  Back, Forward, Rename, FormatDocument, FormatSelection, QuickFix, SignatureHelp,
  Theme, LineNumbers, CreateSettings, ProjectSettings,
  NextWindow, NewWindowOnFile, NewTerminal, ProjectTree, Tile, Cascade, Maximise, WindowList,
  KeyboardHelp, AllKeys, About,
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
  const char* help;  // what the key does, for the list of keys; "" without a key
};

std::span<const CommandInfo> Commands();
const CommandInfo& CommandOf(Command id);
// The command of the global shortcut the key is; when two match (F7 and Shift-F7), the one
// asking for more modifiers.
const CommandInfo* ShortcutCommand(const KeyEvent& key);

// The list of every key, for the manual page and Help ▸ All keys: groups under a heading, each
// key with what it does. The first group is the commands' keys in the order of the menus, the
// others what the windows do with keys of their own.
struct KeyHelp {
  const char* keys;  // written without blanks ("Shift-F12")
  const char* help;
};
struct KeyGroup {
  const char* heading;
  std::vector<KeyHelp> keys;
};
std::vector<KeyGroup> AllKeys();
// Help ▸ All keys: the list in a box that scrolls.
void ShowAllKeys(App& app);

}  // namespace zg::app
