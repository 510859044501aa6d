#pragma once
// The application: owns the terminal screen, the desktop of windows, the menu bar, the status
// bar and the stack of modal dialogs, runs the one event loop, and hosts the workspace (the
// documents and the project) and the features (agent and terminal windows, tool runs, the
// project tree, autosave, file watching, the language commands, completion, the debugger), each of which
// keeps its own state and hears of documents through the workspace's events.
//
// Other threads hand work to the loop with post; the loop handles every event already waiting
// before it draws, so a burst of input or of posts costs one frame, not one per event.
//
// The operations are spread over one source file per area (app.cpp for the loop, keys.cpp for
// event dispatch, commands.cpp for the command table, menus.cpp for the menus, …).

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/agent_windows.hpp"
#include "app/autosave.hpp"
#include "app/code_actions.hpp"
#include "app/completion.hpp"
#include "app/debug_commands.hpp"
#include "app/desktop_state.hpp"
#include "app/editor_pane.hpp"
#include "app/file_watch.hpp"
#include "app/formatting.hpp"
#include "app/goto_file.hpp"
#include "app/highlights.hpp"
#include "app/host.hpp"
#include "app/jump_history.hpp"
#include "app/language_commands.hpp"
#include "app/project_tree.hpp"
#include "app/recent_files.hpp"
#include "app/recovery.hpp"
#include "app/rename.hpp"
#include "app/search_places.hpp"
#include "app/search_results.hpp"
#include "app/signature_help.hpp"
#include "app/terminal_windows.hpp"
#include "app/tool_runs.hpp"
#include "journal/writer.hpp"
#include "platform/events.hpp"
#include "platform/screen.hpp"
#include "profile/profile.hpp"
#include "search/matcher.hpp"
#include "settings/settings.hpp"
#include "theme/theme.hpp"
#include "ui/desktop.hpp"
#include "ui/dialog.hpp"
#include "ui/menu_bar.hpp"
#include "ui/status_bar.hpp"
#include "version/version.hpp"
#include "workspace/documents.hpp"
#include "workspace/project.hpp"

namespace zg::app {

inline constexpr int menuBarHeight = 1;
inline constexpr int statusBarHeight = 1;
inline constexpr int newWindowOffset = 2;
inline constexpr int maxWindowOffsets = 8;
inline constexpr auto defaultFileWatchInterval = std::chrono::seconds(1);
// During a burst of events the screen is drawn at most this often.
inline constexpr auto frameInterval = std::chrono::milliseconds(10);

std::string aboutText(const std::string& name, const std::string& language,
                      const std::string& themeName, const version::Info& info);
std::set<char32_t> takenHotKeys(const ui::Menus& menus);
std::string hotKeyLabel(const std::string& name, std::set<char32_t>& taken);

class App : public Host {
 public:
  // The project is the directory the editor was started in; its settings are applied.
  App(Screen& screen, const std::string& themeName, std::unique_ptr<workspace::Project> project);
  App(Screen& screen, const std::string& themeName, profile::Profile profile, std::string projectDir)
      : App(screen, themeName, std::make_unique<workspace::Project>(std::move(projectDir), std::move(profile))) {}
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The loop; returns when Exit sets quitting or the screen delivers no more events.
  Result<void> Run();

  // Host.
  void post(std::function<void()> fn) override;
  void pushModal(std::shared_ptr<ui::Dialog> dialog, std::function<void(ui::Result)> onClose = {}) override;
  void ShowMessage(const std::string& title, const std::string& message) override;
  void Message(const std::string& text) override;
  std::shared_ptr<ui::Window> addWindow(std::shared_ptr<Pane> pane, bool focus = true) override;
  void removeWindow(const std::shared_ptr<ui::Window>& window) override;
  ui::Desktop& desktop() override { return *desktop_; }
  Pane* paneOf(const ui::Window& window) const override;
  ui::Rect screenRect() const override;
  workspace::Documents& documents() const override { return *documents_; }
  workspace::Project& project() const override { return *project_; }
  editor::View* Open(const std::string& path, OpenedBy by = OpenedBy::User) override;
  std::shared_ptr<ui::Window> openDocument(std::shared_ptr<workspace::Document> doc, bool focus = true) override;
  editor::View* activeView() const override;
  std::shared_ptr<workspace::Document> activeDocument() const override;
  JumpHistory& jumps() override { return jumps_; }
  editor::Clipboard& clipboard() override { return *clipboard_; }
  void copy(const std::string& text) override;
  std::string createProjectFile(const std::string& title,
                                const std::function<projectfile::Created(const std::string&)>& create,
                                const Error& alreadyExists) override;

  ui::Rect desktopRect() const override;
  ui::Rect newWindowBounds() const;
  bool hasWindow() const { return desktop_->Active() != nullptr; }
  void setTheme(const std::string& name);
  void applyCursorStyle();

  // One turn's parts, public so tests can drive the loop step by step.
  void layout();
  void draw();
  void handle(const Event& event);
  void settleModals();
  // How many posted tasks wait for the loop.
  std::size_t waitingPosts() const;


  // The features.
  LanguageCommands& language() { return language_; }
  Completion& completion() { return completion_; }
  Rename& rename() { return rename_; }
  Formatting& formatting() { return formatting_; }
  CodeActions& codeActions() { return codeActions_; }
  SignatureHelp& signatures() { return signatures_; }
  // For the menus' enabled conditions.
  const Rename& rename() const { return rename_; }
  const Formatting& formatting() const { return formatting_; }
  const CodeActions& codeActions() const { return codeActions_; }
  const SignatureHelp& signatures() const { return signatures_; }
  const JumpHistory& jumps() const { return jumps_; }
  AgentWindows& agents() { return agents_; }
  TerminalWindows& terminals() { return terminals_; }
  ToolRuns& tools() { return tools_; }
  ProjectTree& tree() { return tree_; }
  Places& places() { return places_; }
  SearchResults& results() { return results_; }
  Autosave& autosave() { return autosave_; }
  Recovery& recovery() { return recovery_; }
  RecentFiles& recent() { return recent_; }
  GoToFile& goToFile() { return goToFile_; }
  DesktopState& desktopState() { return desktopState_; }
  // Where the journals, the recent files and the last desktop are written.
  journal::Writer& stateWriter() { return stateWriter_; }
  Debugging& debugging() { return debugging_; }
  const Debugging& debugging() const { return debugging_; }
  void StartLanguageServer(const Context& ctx, const std::string& root) { language_.Start(ctx, root); }
  void StopLanguageServer(const Context& ctx) { language_.Stop(ctx); }

  // Editor windows (editors.cpp).
  std::shared_ptr<ui::Window> windowFor(const std::string& path) const;
  void withView(const std::function<void(editor::View&)>& operation);
  // Another window on the active window's document.
  void NewWindowOnFile();

  // File commands (file_commands.cpp).
  void NewFile();
  void OpenFile();
  void SaveFile(std::function<void()> afterSaved = {});
  void SaveFileAs(std::function<void()> afterSaved = {});
  void CloseFile();
  void closeWindow(const std::shared_ptr<ui::Window>& window);
  void Quit();
  // Reloads the files a tool may have changed; documents with unsaved text keep it.
  void reloadAfterTools();
  // Reloads the files other programs changed (or says the user's text was kept), and the
  // project files that changed.
  void reloadChangedFiles();

  // Search commands (search_commands.cpp).
  void Find();
  void FindNext() { search(true); }
  void FindPrevious() { search(false); }
  void Replace();
  void GoToLine();

  // View commands (view_commands.cpp).
  void ToggleLineNumbers();
  void ChooseTheme();
  void ListWindows();
  void MaximizeWindow();
  void ShowAbout();
  void ShowKeyboardHelp();
  // The symbol at the cursor described, or the keyboard help without an editor window.
  void DescribeSymbol();
  // Edit ▸ Paste: the clipboard into the active agent's prompt, else the editor's paste.
  void PasteClipboard();

  // Project files (project_files.cpp, snippets.cpp, menus.cpp).
  void CreateProjectSettings();
  void OpenProjectSettings();
  bool HasProjectSettings() const;
  void CreateTools();
  void OpenTools();
  bool HasProjectTools() const;
  void CreateSnippets();
  void OpenSnippets();
  bool HasProjectSnippets() const;
  void InsertSnippet(const std::string& body);
  // Writes the theme into the settings file; false after saying why it could not.
  bool rememberTheme(const std::string& name);
  // Reads a project file again and tells whoever follows it.
  void reloadProjectFile(workspace::ProjectFile file);

  // The way out after a hang-up or a request to end (emergency_save.cpp). emergencySave writes
  // every modified buffer to a file of its own and gives one line per buffer for standard
  // error; endBySignal keeps the work, gives the terminal back, reports, ends the children and
  // dies of the signal.
  std::vector<std::string> emergencySave();
  [[noreturn]] void endBySignal(int signal);

  // Accessors for tests.
  Screen& screen() { return screen_; }
  const theme::Theme& theme() const { return theme_; }
  const std::string& themeName() const { return themeName_; }
  ui::MenuBar& menu() { return *menu_; }
  ui::StatusBar& status() { return *status_; }
  std::size_t modalCount() const { return modals_.size(); }
  std::shared_ptr<ui::Dialog> topModal() const;
  bool quitting() const { return quitting_; }

 private:
  struct modal {
    std::shared_ptr<ui::Dialog> dialog;
    std::function<void(ui::Result)> onClose;
  };
  // How the create and open commands describe a project file.
  struct projectFile {
    std::string title;
    std::string relative;  // as shown to the user
    std::string creator;   // the menu path of the command that creates it
    workspace::ProjectFile kind;
  };

  // app.cpp
  void runPosted();
  journal::Writer::Callbacks stateCallbacks();
  // A file of the project's state folder, or empty when there is no state folder.
  std::string projectStateFile(const std::string& name) const;
  // Handles an event and those that follow it until the next frame is due (see app.cpp).
  void drain(Event first);
  EditorPane* editorPane(const ui::Window& window) const;
  // editors.cpp
  // Follows what happens to documents: titles, syntax, the file watcher, read-only warnings.
  void followDocument(const workspace::Event& event);
  std::vector<EditorPane*> panesOf(const workspace::Document& doc) const;
  bool reloadFromDisk(const std::shared_ptr<workspace::Document>& doc);
  // A new window on a document just read, read-only where it must be.
  editor::View* showDocument(const std::shared_ptr<workspace::Document>& doc, OpenedBy by);
  // file_commands.cpp
  // Exit's way out, once the desktop is noted: each question answered goes on from here.
  void leave();
  bool save(EditorPane& pane, const std::string& path);
  bool writeQuietly(const std::shared_ptr<workspace::Document>& doc);
  void saveDueDocuments();
  bool savedByAutosave(const ui::Window& window);
  bool closingLosesWork(const ui::Window& window, bool exiting);
  void discard(const std::shared_ptr<ui::Window>& window);
  void askBeforeClosing(const std::shared_ptr<ui::Window>& window, const std::string& title,
                        std::function<void()> onClosed);
  // search_commands.cpp
  void search(bool forwards);
  // The last search compiled, or nothing after saying why it cannot be.
  std::optional<search::Matcher> lastMatcher();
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
  std::vector<ui::StatusItem> debugStatusItems();
  void updateStatus();
  void refreshToolMenus();
  ui::MenuItems snippetItems();
  std::string snippetLanguage() const;
  // project_files.cpp
  void openProjectFile(const projectFile& file);
  projectFile settingsFile() const;
  projectFile toolsFile() const;
  projectFile snippetsFile() const;
  // Follows the project files: menus, settings.
  void followProjectFile(workspace::ProjectFile file);
  void applySettings();
  static std::string describeAutosave(const settings::Settings& s);

  Screen& screen_;
  // The workspace; declared before the features, which subscribe to it.
  std::unique_ptr<workspace::Project> project_;
  std::unique_ptr<workspace::Documents> documents_;
  const profile::Profile& profile_ = project_->Profile();
  const std::string& projectDir_ = project_->Root();
  theme::Theme theme_;
  std::string themeName_;
  std::shared_ptr<ui::Desktop> desktop_;
  std::shared_ptr<ui::MenuBar> menu_;
  std::shared_ptr<ui::StatusBar> status_;
  std::vector<modal> modals_;
  int windowsOpened_ = 0;
  std::shared_ptr<editor::Clipboard> clipboard_;
  search::Query lastSearch_;
  std::string lastReplacement_;
  bool lastPrompt_ = true;
  bool quitting_ = false;

  // Work handed to the loop by other threads, and whether a wake-up is on its way.
  mutable std::mutex postedMu_;
  std::vector<std::function<void()>> posted_;
  std::atomic<bool> wakePending_{false};
  std::chrono::steady_clock::time_point lastFrame_{};

  // What outlives the run: declared before the features that write through it, so it goes
  // last and writes what they handed it.
  const std::string stateDir_;
  journal::Writer stateWriter_;

  // The features; declared after what they use, so they go first.
  FileWatch fileWatch_;
  Autosave autosave_;
  LanguageCommands language_;
  Completion completion_;
  JumpHistory jumps_;
  Rename rename_;
  Formatting formatting_;
  CodeActions codeActions_;
  SignatureHelp signatures_;
  Highlights highlights_;
  TerminalWindows terminals_;
  AgentWindows agents_;
  Places places_;
  ToolRuns tools_;
  ProjectTree tree_;
  SearchResults results_;
  Debugging debugging_;
  Recovery recovery_;
  RecentFiles recent_;
  GoToFile goToFile_;
  DesktopState desktopState_;
  bool debugStatus_ = false;  // the status bar shows the debugger's keys
};

}  // namespace zg::app
