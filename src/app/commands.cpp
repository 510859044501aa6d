#include "app/commands.hpp"

#include <bit>
#include <cstdlib>

#include "app/app.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

constexpr Shortcut key(Key k, std::uint8_t mods = ModNone) { return {k, 0, mods}; }
constexpr Shortcut alt(char32_t c) { return {Key::Rune, c, ModAlt}; }

bool window(const App& a) { return a.hasWindow(); }
bool editor(const App& a) { return a.activeView() != nullptr; }
bool settings(const App& a) { return a.HasProjectSettings(); }
bool noSettings(const App& a) { return !a.HasProjectSettings(); }
// An Edit command: the active editor view's operation, nothing for other windows.
template <auto operation>
void onView(App& a) {
  a.withView([](editor::View& v) { (v.*operation)(); });
}

using C = Command;
constexpr auto none = std::nullopt;

// clang-format off
const CommandInfo table[] = {
  // command            menu label                   key text      global key               enabled     action
  {C::New,             "~N~ew",                     "F4",         key(Key::F4),            nullptr,    [](App& a) { a.NewFile(); }},
  {C::Open,            "~O~pen…",                   "F3",         key(Key::F3),            nullptr,    [](App& a) { a.OpenFile(); }},
  {C::Save,            "~S~ave",                    "F2",         key(Key::F2),            window,     [](App& a) { a.SaveFile(); }},
  {C::SaveAs,          "Save ~a~s…",                "",           none,                    window,     [](App& a) { a.SaveFileAs(); }},
  {C::Close,           "~C~lose",                   "Ctrl-W",     key(Key::CtrlW),         window,     [](App& a) { a.CloseFile(); }},
  {C::Exit,            "E~x~it",                    "Alt-X",      alt(U'x'),               nullptr,    [](App& a) { a.Quit(); }},
  {C::Undo,            "~U~ndo",                    "Ctrl-Z",     none,                    window,     onView<&editor::View::Undo>},
  {C::Redo,            "~R~edo",                    "Ctrl-R",     none,                    window,     onView<&editor::View::Redo>},
  {C::InsertLine,      "~I~nsert line",             "Ctrl-N",     none,                    window,     onView<&editor::View::InsertLine>},
  {C::DeleteLine,      "~D~elete line",             "Ctrl-Y",     none,                    window,     onView<&editor::View::DeleteLine>},
  {C::Cut,             "Cu~t~",                     "Shift-Del",  none,                    window,     onView<&editor::View::Cut>},
  {C::Copy,            "~C~opy",                    "Ctrl-Ins",   none,                    window,     onView<&editor::View::Copy>},
  {C::Paste,           "~P~aste",                   "Shift-Ins",  none,                    window,     [](App& a) { a.PasteClipboard(); }},
  {C::SelectAll,       "Select ~a~ll",              "Ctrl-A",     none,                    window,     onView<&editor::View::SelectAll>},
  {C::Find,            "~F~ind…",                   "Ctrl-F",     key(Key::CtrlF),         window,     [](App& a) { a.Find(); }},
  {C::FindNext,        "Find ~n~ext",               "F7",         key(Key::F7),            window,     [](App& a) { a.FindNext(); }},
  {C::FindPrevious,    "Find ~p~revious",           "Shift-F7",   key(Key::F7, ModShift),  window,     [](App& a) { a.FindPrevious(); }},
  {C::Replace,         "~R~eplace…",                "Ctrl-\\",    key(Key::CtrlBackslash), window,     [](App& a) { a.Replace(); }},
  {C::FindInFiles,     "Find in f~i~les…",          "",           none,                    nullptr,    [](App& a) { a.results().FindInFiles(false); }},
  {C::ReplaceInFiles,  "Replace in file~s~…",       "",           none,                    nullptr,    [](App& a) { a.results().FindInFiles(true); }},
  {C::NextResult,      "Next r~e~sult",             "Alt-.",      alt(U'.'),               nullptr,    [](App& a) { a.places().Next(); }},
  {C::PreviousResult,  "Previous resul~t~",         "Alt-,",      alt(U','),               nullptr,    [](App& a) { a.places().Previous(); }},
  {C::GoToLine,        "~G~o to line…",             "Ctrl-G",     key(Key::CtrlG),         window,     [](App& a) { a.GoToLine(); }},
  {C::Completion,      "~C~ompletion",              "Ctrl-Space", none,                    window,     [](App& a) { a.completion().Request(); }},
  {C::LanguageStatus,  "~L~anguage server status",  "",           none,                    nullptr,    [](App& a) { a.language().ShowStatus(); }},
  {C::Describe,        "~D~escribe symbol",         "F1",         key(Key::F1),            window,     [](App& a) { a.DescribeSymbol(); }},
  {C::Definition,      "~G~o to definition",        "F12",        key(Key::F12),           window,     [](App& a) { a.language().GoToDefinition(); }},
  {C::TypeDefinition,  "Go to ~t~ype definition",   "",           none,                    window,     [](App& a) { a.language().GoToTypeDefinition(); }},
  {C::Implementations, "Find ~i~mplementations…",   "",           none,                    window,     [](App& a) { a.language().FindImplementations(); }},
  {C::References,      "Find ~r~eferences…",        "Shift-F12",  key(Key::F12, ModShift), window,     [](App& a) { a.language().FindReferences(); }},
  {C::SymbolInFile,    "Symbol in ~f~ile…",         "",           none,                    window,     [](App& a) { a.language().SymbolInFile(); }},
  {C::SymbolInProject, "Symbol in ~p~roject…",      "Ctrl-T",     key(Key::CtrlT),         nullptr,    [](App& a) { a.language().SymbolInProject(); }},
  {C::Problems,        "Pro~b~lems…",               "",           none,                    nullptr,    [](App& a) { a.language().ShowProblems(); }},
  {C::Theme,           "~T~heme…",                  "",           none,                    nullptr,    [](App& a) { a.ChooseTheme(); }},
  {C::LineNumbers,     "~L~ine numbers",            "",           none,                    window,     [](App& a) { a.ToggleLineNumbers(); }},
  {C::CreateSettings,  "~C~reate project settings", "",           none,                    noSettings, [](App& a) { a.CreateProjectSettings(); }},
  {C::ProjectSettings, "~P~roject settings…",       "",           none,                    settings,   [](App& a) { a.OpenProjectSettings(); }},
  {C::NextWindow,      "~N~ext",                    "F6",         key(Key::F6),            window,     [](App& a) { a.desktop().Next(); }},
  {C::NewWindowOnFile, "New window on ~f~ile",       "",           none,                    editor,     [](App& a) { a.NewWindowOnFile(); }},
  {C::NewTerminal,     "New ~t~erminal",            "F8",         key(Key::F8),            nullptr,    [](App& a) { a.terminals().NewTerminal(); }},
  {C::ProjectTree,     "~P~roject tree",            "F9",         key(Key::F9),            nullptr,    [](App& a) { a.tree().Show(); }},
  {C::Tile,            "T~i~le",                    "",           none,                    window,     [](App& a) { a.desktop().Tile(); }},
  {C::Cascade,         "~C~ascade",                 "",           none,                    window,     [](App& a) { a.desktop().Cascade(); }},
  {C::Maximise,        "~M~aximise",                "",           none,                    window,     [](App& a) { a.MaximizeWindow(); }},
  {C::WindowList,      "~L~ist…",                   "Alt-0",      none,                    window,     [](App& a) { a.ListWindows(); }},
  {C::KeyboardHelp,    "~K~eyboard",                "",           none,                    nullptr,    [](App& a) { a.ShowKeyboardHelp(); }},
  {C::About,           "~A~bout",                   "",           none,                    nullptr,    [](App& a) { a.ShowAbout(); }},
  {C::OpenMenu,        "",                          "F10",        none,                    nullptr,    [](App& a) { a.menu().OpenMenu(0); }},
};
// clang-format on

}  // namespace

bool Shortcut::Matches(const KeyEvent& event) const {
  if (event.key != key || (event.mods & mods) != mods) return false;
  return key != Key::Rune || unicode::ToLower(event.ch) == ch;
}

std::span<const CommandInfo> Commands() { return table; }

const CommandInfo& CommandOf(Command id) {
  for (const auto& c : table) {
    if (c.id == id) return c;
  }
  std::abort();  // every command but Separator is in the table
}

const CommandInfo* ShortcutCommand(const KeyEvent& key) {
  const CommandInfo* best = nullptr;
  for (const auto& c : table) {
    if (c.key && c.key->Matches(key) && (!best || std::popcount(c.key->mods) > std::popcount(best->key->mods))) {
      best = &c;
    }
  }
  return best;
}

}  // namespace zg::app
