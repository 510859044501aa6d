/*
 * Holds one table with a row for each command and answers questions from it: which command has an
 * id, which one a key press means, and what the list of keys says. A row ties the menu label and
 * key text to a global key, a condition and an action, the last two as plain functions taking the
 * App. The small functions and templates at the top exist to fill those columns. Key text and
 * global key are separate columns, and nothing here compares them, so a change of key has to be
 * made in both.
 */
#include "app/commands.hpp"

#include <bit>
#include <cstdlib>

#include "app/app.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

// The character is left 0 because Matches looks at it for Key::Rune alone. Control letters are
// keys of their own here, such as Key::CtrlP, and carry no ModCtrl, while F5 with Ctrl does.
constexpr Shortcut key(Key k, std::uint8_t mods = ModNone) { return {k, 0, mods}; }
// The character must be given in lower case: Matches lowers the typed one before comparing, so
// alt(U'x') answers to both x and X, whereas alt(U'X') would answer to neither.
constexpr Shortcut alt(char32_t c) { return {Key::Rune, c, ModAlt}; }

// This and the functions down to noDebugFile are for the table's enabled column, so they share one
// signature and take the App as const. A row whose command has no such condition has nullptr
// there, as New does.
bool window(const App& a) { return a.hasWindow(); }
// Asks for an active editor view, where window is content with a window of whatever kind. Setting
// a breakpoint on the cursor's line needs this stricter test; a function breakpoint does not, and
// its row has no condition.
bool editor(const App& a) { return a.activeView() != nullptr; }
// The exact opposite of noSettings, so at a given moment one of "Create project settings" and
// "Project settings…" is enabled and the other is not.
bool settings(const App& a) { return a.HasProjectSettings(); }
// What the language server offers the active window: read from what the session knows.
bool renames(const App& a) { return a.rename().Offered(); }
bool formats(const App& a) { return a.formatting().Offered(); }
// Kept apart from formats because a server announces formatting of a range and of a whole document
// as separate capabilities, and may have just one of them.
bool formatsRanges(const App& a) { return a.formatting().RangeOffered(); }
// Ends in CodeActions::Offered, which looks up the server's capability and sends no request. Being
// true, it says that fixes can be asked for, not that the cursor's line has one.
bool fixes(const App& a) { return a.codeActions().Offered(); }
bool signs(const App& a) { return a.signatures().Offered(); }
bool back(const App& a) { return a.jumps().CanGoBack(); }
bool forward(const App& a) { return a.jumps().CanGoForward(); }
bool noSettings(const App& a) { return !a.HasProjectSettings(); }
// Guards Continue and the three steps, which act on a stopped program. Start debugging has no such
// condition, since its F5 serves both to start a session and to continue one.
bool debugStopped(const App& a) { return a.debugging().Stopped(); }
bool debugRunning(const App& a) { return a.debugging().Running(); }
bool debugActive(const App& a) { return a.debugging().Active(); }
bool debugRestarts(const App& a) { return a.debugging().CanRestart(); }
bool debugFile(const App& a) { return a.debugging().HasDebugFile(); }
// Written as the negation of debugFile, so that the commands to create and to open the debug file
// cannot both be enabled, nor both disabled.
bool noDebugFile(const App& a) { return !debugFile(a); }
// A command of the debugger's.
template <auto operation>
void onDebugger(App& a) {
  (a.debugging().*operation)();
}
// The window is a template argument rather than a parameter, so each use in the table is a
// function of its own that takes only the App, as the action column requires.
template <Debugging::Window kind>
void debugWindow(App& a) {
  a.debugging().ShowWindow(kind);
}
// An Edit command: the active editor view's operation, nothing for other windows.
template <auto operation>
void onView(App& a) {
  // The lambda needs no capture, as operation is a template argument known at compile time. The
  // operation must be a member of editor::View that can be called without arguments; Paste goes
  // through the App and so has its own lambda in the table.
  a.withView([](editor::View& v) { (v.*operation)(); });
}

using C = Command;
// Fills the global key column of rows that ShortcutCommand must pass over. Such a row may still
// show a key text: Undo displays Ctrl-Z, but a Ctrl-Z event is not resolved to it here. Giving it
// a key as well would make ShortcutCommand return it whichever window is active.
constexpr auto none = std::nullopt;

// clang-format off
const CommandInfo table[] = {
  // command            menu label                   key text      global key               enabled     action
  //                   and what the key does, for the list of keys
  {C::New,             "~N~ew",                     "F4",         key(Key::F4),            nullptr,    [](App& a) { a.NewFile(); },
                       "open a new untitled window"},
  {C::Open,            "~O~pen…",                   "F3",         key(Key::F3),            nullptr,    [](App& a) { a.OpenFile(); },
                       "open a file"},
  {C::GoToFile,        "~G~o to file…",             "Ctrl-P",     key(Key::CtrlP),         nullptr,    [](App& a) { a.goToFile().Show(); },
                       "open a file of the project by typing parts of its path"},
  {C::Save,            "~S~ave",                    "F2",         key(Key::F2),            window,     [](App& a) { a.SaveFile(); },
                       "save the active window's file"},
  {C::SaveAs,          "Save ~a~s…",                "",           none,                    window,     [](App& a) { a.SaveFileAs(); }, ""},
  {C::Close,           "~C~lose",                   "Ctrl-W",     key(Key::CtrlW),         window,     [](App& a) { a.CloseFile(); },
                       "close the active window"},
  {C::Exit,            "E~x~it",                    "Alt-X",      alt(U'x'),               nullptr,    [](App& a) { a.Quit(); },
                       "leave the editor, asking about unsaved changes"},
  {C::Undo,            "~U~ndo",                    "Ctrl-Z",     none,                    window,     onView<&editor::View::Undo>,
                       "undo the last change"},
  {C::Redo,            "~R~edo",                    "Ctrl-R",     none,                    window,     onView<&editor::View::Redo>,
                       "redo the change last undone"},
  {C::InsertLine,      "~I~nsert line",             "Ctrl-N",     none,                    window,     onView<&editor::View::InsertLine>,
                       "insert an empty line above the cursor's"},
  {C::DeleteLine,      "~D~elete line",             "Ctrl-Y",     none,                    window,     onView<&editor::View::DeleteLine>,
                       "delete the cursor's line"},
  {C::Cut,             "Cu~t~",                     "Shift-Del",  none,                    window,     onView<&editor::View::Cut>,
                       "cut the selection to the clipboard"},
  {C::Copy,            "~C~opy",                    "Ctrl-Ins",   none,                    window,     onView<&editor::View::Copy>,
                       "copy the selection to the clipboard"},
  {C::Paste,           "~P~aste",                   "Shift-Ins",  none,                    window,     [](App& a) { a.PasteClipboard(); },
                       "paste the clipboard at the cursor"},
  {C::SelectAll,       "Select ~a~ll",              "Ctrl-A",     none,                    window,     onView<&editor::View::SelectAll>,
                       "select the whole text"},
  {C::Find,            "~F~ind…",                   "Ctrl-F",     key(Key::CtrlF),         window,     [](App& a) { a.Find(); },
                       "find a text"},
  {C::FindNext,        "Find ~n~ext",               "F7",         key(Key::F7),            window,     [](App& a) { a.FindNext(); },
                       "find the next match of the last search"},
  {C::FindPrevious,    "Find ~p~revious",           "Shift-F7",   key(Key::F7, ModShift),  window,     [](App& a) { a.FindPrevious(); },
                       "find the match before the selected one"},
  {C::Replace,         "~R~eplace…",                "Ctrl-\\",    key(Key::CtrlBackslash), window,     [](App& a) { a.Replace(); },
                       "replace a text, asking at each match or not"},
  {C::FindInFiles,     "Find in f~i~les…",          "",           none,                    nullptr,    [](App& a) { a.results().FindInFiles(false); }, ""},
  {C::ReplaceInFiles,  "Replace in file~s~…",       "",           none,                    nullptr,    [](App& a) { a.results().FindInFiles(true); }, ""},
  {C::NextResult,      "Next r~e~sult",             "Alt-.",      alt(U'.'),               nullptr,    [](App& a) { a.places().Next(); },
                       "go to the next place of the latest list (search results, a tool's output)"},
  {C::PreviousResult,  "Previous resul~t~",         "Alt-,",      alt(U','),               nullptr,    [](App& a) { a.places().Previous(); },
                       "go to the previous place of the latest list"},
  {C::GoToLine,        "~G~o to line…",             "Ctrl-G",     key(Key::CtrlG),         window,     [](App& a) { a.GoToLine(); },
                       "go to a line by its number"},
  {C::Completion,      "~C~ompletion",              "Ctrl-Space", none,                    window,     [](App& a) { a.completion().Request(); },
                       "offer completions for the word at the cursor"},
  {C::LanguageStatus,  "~L~anguage server status",  "",           none,                    nullptr,    [](App& a) { a.language().ShowStatus(); }, ""},
  {C::StartDebugging,  "Start ~d~ebugging",         "F5",         key(Key::F5),            nullptr,    onDebugger<&Debugging::StartOrContinue>,
                       "start debugging, or continue the stopped program"},
  {C::Continue,        "C~o~ntinue",                "F5",         none,                    debugStopped, onDebugger<&Debugging::Continue>,
                       "continue the stopped program"},
  {C::StepOver,        "Step o~v~er",               "F11",        key(Key::F11),           debugStopped, onDebugger<&Debugging::StepOver>,
                       "run the program to its next line, over calls"},
  {C::StepInto,        "Step ~i~nto",               "Ctrl-F11",   key(Key::F11, ModCtrl),  debugStopped, onDebugger<&Debugging::StepInto>,
                       "run the program into the call on its line"},
  {C::StepOut,         "Step o~u~t",                "Shift-F11",  key(Key::F11, ModShift), debugStopped, onDebugger<&Debugging::StepOut>,
                       "run the program out of the function it is in"},
  {C::Pause,           "~P~ause",                   "Ctrl-F5",    key(Key::F5, ModCtrl),   debugRunning, onDebugger<&Debugging::Pause>,
                       "pause the running program"},
  {C::Restart,         "R~e~start",                 "Ctrl-Shift-F5", key(Key::F5, ModCtrl | ModShift), debugRestarts, onDebugger<&Debugging::Restart>,
                       "restart the debug session, where the adapter can"},
  {C::StopDebugging,   "~S~top",                    "Shift-F5",   key(Key::F5, ModShift),  debugActive, onDebugger<&Debugging::Stop>,
                       "stop debugging: end the program and the adapter"},
  {C::ToggleBreakpoint, "Toggle ~b~reakpoint",      "Ctrl-F9",    key(Key::F9, ModCtrl),   editor,     onDebugger<&Debugging::ToggleBreakpoint>,
                       "set or remove a breakpoint on the cursor's line"},
  {C::BreakpointOptions, "Breakpoint op~t~ions…",   "",           none,                    editor,     onDebugger<&Debugging::BreakpointOptions>, ""},
  {C::FunctionBreakpoint, "~F~unction breakpoint…", "",           none,                    nullptr,    onDebugger<&Debugging::FunctionBreakpoint>, ""},
  {C::CallStack,       "~C~all stack",              "",           none,                    nullptr,    debugWindow<Debugging::Window::CallStack>, ""},
  {C::Variables,       "~V~ariables",               "",           none,                    nullptr,    debugWindow<Debugging::Window::Variables>, ""},
  {C::Watches,         "~W~atches",                 "",           none,                    nullptr,    debugWindow<Debugging::Window::Watches>, ""},
  {C::DebugConsole,    "Debug c~o~nsole",           "",           none,                    nullptr,    debugWindow<Debugging::Window::Console>, ""},
  {C::BreakpointsWindow, "~B~reakpoints",           "",           none,                    nullptr,    debugWindow<Debugging::Window::Breakpoints>, ""},
  {C::CreateDebugFile, "Create debu~g~ file",       "",           none,                    noDebugFile, onDebugger<&Debugging::CreateDebugFile>, ""},
  {C::OpenDebugFile,   "Ope~n~ debug file",         "",           none,                    debugFile,  onDebugger<&Debugging::OpenDebugFile>, ""},
  {C::Describe,        "~D~escribe symbol",         "F1",         key(Key::F1),            window,     [](App& a) { a.DescribeSymbol(); },
                       "describe the symbol at the cursor"},
  {C::Definition,      "~G~o to definition",        "F12",        key(Key::F12),           window,     [](App& a) { a.language().GoToDefinition(); },
                       "go to the definition of the symbol at the cursor"},
  {C::TypeDefinition,  "Go to ~t~ype definition",   "",           none,                    window,     [](App& a) { a.language().GoToTypeDefinition(); }, ""},
  {C::Implementations, "Find ~i~mplementations…",   "",           none,                    window,     [](App& a) { a.language().FindImplementations(); }, ""},
  {C::References,      "Find ~r~eferences…",        "Shift-F12",  key(Key::F12, ModShift), window,     [](App& a) { a.language().FindReferences(); },
                       "list the references to the symbol at the cursor"},
  {C::SymbolInFile,    "Symbol in ~f~ile…",         "",           none,                    window,     [](App& a) { a.language().SymbolInFile(); }, ""},
  {C::SymbolInProject, "Symbol in ~p~roject…",      "Ctrl-T",     key(Key::CtrlT),         nullptr,    [](App& a) { a.language().SymbolInProject(); },
                       "find a symbol of the project by its name"},
  {C::Problems,        "Pro~b~lems…",               "",           none,                    nullptr,    [](App& a) { a.language().ShowProblems(); }, ""},
  {C::Back,            "B~a~ck",                    "Alt-Left",   key(Key::Left, ModAlt),  back,       [](App& a) { a.jumps().Back(); },
                       "go back to where the cursor was before the last jump"},
  {C::Forward,         "F~o~rward",                 "Alt-Right",  key(Key::Right, ModAlt), forward,    [](App& a) { a.jumps().Forward(); },
                       "go forward again to where Back came from"},
  {C::Rename,          "Re~n~ame symbol…",          "Shift-F6",   key(Key::F6, ModShift),  renames,    [](App& a) { a.rename().Start(); },
                       "rename the symbol at the cursor everywhere, after a preview"},
  {C::FormatDocument,  "For~m~at document",         "Ctrl-Alt-L", key(Key::CtrlL, ModAlt), formats,    [](App& a) { a.formatting().Document(); },
                       "have the language server format the file"},
  {C::FormatSelection, "Format s~e~lection",        "Ctrl-Alt-K", key(Key::CtrlK, ModAlt), formatsRanges, [](App& a) { a.formatting().Selection(); },
                       "have the language server format the selected lines"},
  {C::QuickFix,        "~Q~uick fix…",              "Ctrl-Alt-Q", key(Key::CtrlQ, ModAlt), fixes,      [](App& a) { a.codeActions().QuickFix(); },
                       "list the server's fixes for the cursor's line or the selection"},
  {C::SignatureHelp,   "Signat~u~re help",          "Ctrl-Alt-P", key(Key::CtrlP, ModAlt), signs,      [](App& a) { a.signatures().Request(); },
                       "show the parameters of the call at the cursor"},
  {C::Theme,           "~T~heme…",                  "",           none,                    nullptr,    [](App& a) { a.ChooseTheme(); }, ""},
  {C::LineNumbers,     "~L~ine numbers",            "",           none,                    window,     [](App& a) { a.ToggleLineNumbers(); }, ""},
  {C::CreateSettings,  "~C~reate project settings", "",           none,                    noSettings, [](App& a) { a.CreateProjectSettings(); }, ""},
  {C::ProjectSettings, "~P~roject settings…",       "",           none,                    settings,   [](App& a) { a.OpenProjectSettings(); }, ""},
  {C::NextWindow,      "~N~ext",                    "F6",         key(Key::F6),            window,     [](App& a) { a.desktop().Next(); },
                       "bring the next window to the front"},
  {C::NewWindowOnFile, "New window on ~f~ile",      "",           none,                    editor,     [](App& a) { a.NewWindowOnFile(); }, ""},
  {C::NewTerminal,     "New ~t~erminal",            "F8",         key(Key::F8),            nullptr,    [](App& a) { a.terminals().NewTerminal(); },
                       "open a terminal window"},
  {C::ProjectTree,     "~P~roject tree",            "F9",         key(Key::F9),            nullptr,    [](App& a) { a.tree().Show(); },
                       "show the project tree"},
  {C::Tile,            "T~i~le",                    "",           none,                    window,     [](App& a) { a.desktop().Tile(); }, ""},
  {C::Cascade,         "~C~ascade",                 "",           none,                    window,     [](App& a) { a.desktop().Cascade(); }, ""},
  {C::Maximise,        "~M~aximise",                "",           none,                    window,     [](App& a) { a.MaximizeWindow(); }, ""},
  {C::WindowList,      "~L~ist…",                   "Alt-0",      none,                    window,     [](App& a) { a.ListWindows(); },
                       "list the windows"},
  {C::KeyboardHelp,    "~K~eyboard",                "",           none,                    nullptr,    [](App& a) { a.ShowKeyboardHelp(); }, ""},
  {C::AllKeys,         "A~l~l keys…",               "",           none,                    nullptr,    ShowAllKeys, ""},
  {C::About,           "~A~bout",                   "",           none,                    nullptr,    [](App& a) { a.ShowAbout(); }, ""},
  {C::OpenMenu,        "",                          "F10",        none,                    nullptr,    [](App& a) { a.menu().OpenMenu(0); },
                       "open the menus; Alt and a letter opens one"},
};
// Keys the windows handle themselves, beyond the Edit commands' keys of the table.
const KeyHelp editorKeys[] = {
  {"Arrows",     "move the cursor by a character or a line"},
  {"Ctrl-Left",  "move to the word before"},
  {"Ctrl-Right", "move to the word after"},
  {"Home",       "move to the start of the line"},
  {"End",        "move to the end of the line"},
  {"Ctrl-Home",  "move to the start of the text"},
  {"Ctrl-End",   "move to the end of the text"},
  {"PgUp",       "move a page up"},
  {"PgDn",       "move a page down"},
  {"Shift",      "with a movement key, select as the cursor moves"},
  {"Tab",        "insert a tab, or indent the selected lines"},
  {"Shift-Tab",  "unindent the cursor's line or the selected lines"},
  {"Ctrl-C",     "copy, as Ctrl-Ins does"},
  {"Ctrl-X",     "cut, as Shift-Del does"},
  {"Ctrl-V",     "paste, as Shift-Ins does"},
  {"Esc",        "give up waiting for the language server"},
};
// Text for AllKeys and nothing more: no event is compared with these rows, so changing one changes
// what the user reads and not what the key does.
const KeyHelp agentKeys[] = {
  {"Enter",      "send the prompt"},
  {"Alt-Enter",  "start a new line in the prompt"},
  {"Tab",        "move between the prompt and the conversation"},
  {"/",          "first in the prompt: pick an agent's command"},
  {"@",          "mention a project file in the prompt"},
  {"Esc",        "cancel the agent's turn"},
};
// "As above" refers to the group of the menus' commands, which AllKeys puts ahead of this one and
// which contains the function keys, Alt-X and the Alt digits.
const KeyHelp terminalKeys[] = {
  {"F1…F12",     "act as above, as do Alt-X and Alt-0…9"},
  {"Others",     "go to the program running in the terminal"},
};
// clang-format on

}  // namespace

// The shortcut's modifiers are a minimum, not an exact set, so one event can match several
// shortcuts. Callers that need a single command have to choose among them, as ShortcutCommand
// does.
bool Shortcut::Matches(const KeyEvent& event) const {
  // Masking with the shortcut's own bits ignores extra ones in the event. Shift-F7 therefore
  // matches F7 (nothing required) and Shift-F7, while a plain F7 fails the second because the
  // Shift bit is absent.
  if (event.key != key || (event.mods & mods) != mods) return false;
  // For a key other than Rune the test is over at this point and the event's character plays no
  // part. For a rune, lowering the case lets Alt-X work with Shift or Caps Lock on.
  return key != Key::Rune || unicode::ToLower(event.ch) == ch;
}

// The span views the table itself, which has static storage, so it and pointers to its rows stay
// valid while the program runs. Nothing is copied.
std::span<const CommandInfo> Commands() { return table; }

// Searches from the top and returns the row itself, not a copy. An id without a row ends the
// program, so a new value of Command needs its row before it is looked up here.
const CommandInfo& CommandOf(Command id) {
  for (const auto& c : table) {
    if (c.id == id) return c;
  }
  std::abort();  // every command but Separator is in the table
}

// Builds the whole list anew at each call, from the table for the commands and from the three
// arrays of key texts for the windows. A command that gains a key text thus shows up without a
// change here.
std::vector<KeyGroup> AllKeys() {
  KeyGroup commands{"Keys of the menus' commands, in their order:", {}};
  for (const auto& c : table) {
    // The key text decides, not the global key: Undo has no global key but is listed for its
    // Ctrl-Z, while "Save as…" has an empty text and is left out. The text is dereferenced, so it
    // may be empty but not null.
    if (*c.keyText == '\0') continue;
    // The help is taken as it stands, so a row with a key text needs one too. A key shown by two
    // commands is listed twice, as F5 is for Start debugging and Continue.
    commands.keys.push_back({c.keyText, c.help});
    // The window-number keys are told apart by the key dispatch, beside the window list's.
    if (c.id == C::WindowList) commands.keys.push_back({"Alt-1…9", "bring the window with that number to the front"});
  }
  // The order of the groups is the order of the list. The commands must stay first, because the
  // terminal group's text points back to them.
  return {
      std::move(commands),
      {"In an editor window, besides the Edit menu's:", {std::begin(editorKeys), std::end(editorKeys)}},
      {"In an agent window:", {std::begin(agentKeys), std::end(agentKeys)}},
      {"In a terminal window:", {std::begin(terminalKeys), std::end(terminalKeys)}},
  };
}

// Finds the command for a key press by comparing it with each global key in the table. The enabled
// column is not looked at, so the result may be a command that cannot run just now; its row
// carries the condition to test.
const CommandInfo* ShortcutCommand(const KeyEvent& key) {
  const CommandInfo* best = nullptr;
  for (const auto& c : table) {
    // Of the matching rows, the one that requires the most modifiers wins. Ctrl-Shift-F5 matches
    // Start debugging (0 modifiers), Pause (1), Restart (2) and Stop (1): best moves from the
    // first to Pause and then to Restart, and Stop does not replace it. In the same way Ctrl-Alt-P
    // gives signature help rather than "Go to file…". The comparison is strict, so in a tie the
    // earlier row stays: Ctrl-Shift-F11 matches Step into and Step out with one modifier each and
    // gives Step into.
    if (c.key && c.key->Matches(key) && (!best || std::popcount(c.key->mods) > std::popcount(best->key->mods))) {
      best = &c;
    }
  }
  // Still null when no global key matched, as for a plain letter or for Alt-1 to Alt-9, which have
  // no rows.
  return best;
}

}  // namespace zg::app
