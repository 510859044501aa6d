#pragma once
// The application: owns the terminal screen, the desktop of windows, the menu bar, the status
// bar and the stack of modal dialogs, and runs the one event loop. Everything that happens on
// other threads is recorded there and announced with `wake`; the loop picks it up in its
// periodic duties before drawing the next frame.
//
// The operations are spread over one source file per feature area (app.cpp for the loop,
// keys.cpp for event dispatch, menus.cpp for the menu tree, …).

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "platform/events.hpp"
#include "platform/files.hpp"
#include "platform/screen.hpp"
#include "platform/timer.hpp"
#include "acp/prompt.hpp"
#include "acp/session.hpp"
#include "acp/view.hpp"
#include "app/completion_box.hpp"
#include "app/language.hpp"
#include "buffer/buffer.hpp"
#include "editor/clipboard.hpp"
#include "editor/view.hpp"
#include "filetree/view.hpp"
#include "terminal/view.hpp"
#include "tools/run.hpp"
#include "tools/tools_file.hpp"
#include "ui/list_box.hpp"
#include "settings/settings.hpp"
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
// The hover text as the Symbol box shows it: fence lines left out, at most 8 lines, trimmed.
std::string trimHover(std::string_view text);
// One line of the Problems list: "%s  %s:%d  %s".
std::string problemLabel(const FileDiagnostic& d);
std::string outlineLabel(const lsp::Symbol& symbol);
// "1 file", "3 files".
std::string plural(int count, const std::string& noun);
std::set<char32_t> takenHotKeys(const ui::Menus& menus);
FileStamp toolsFileStamp(const profile::Profile& profile);
std::string hotKeyLabel(const std::string& name, std::set<char32_t>& taken);
std::string projectLabel(const lsp::Symbol& symbol);
// The lines of the agent status report about one window's session.
std::vector<std::string> sessionReport(const acp::Session& session);
// The dialog asking a permission; pressing a button stores its option id in chosen.
std::shared_ptr<ui::Dialog> permissionDialog(const acp::Permission& permission, const ui::Rect& screen,
                                             std::shared_ptr<std::string> chosen);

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

  // Editor windows (editors.cpp).
  void openBuffer(buffer::Buffer buffer);
  static std::string windowTitle(const buffer::Buffer& buffer);
  std::shared_ptr<ui::Window> windowFor(const std::string& path) const;
  // The editor view shown by a window, or nullptr for any other content.
  static editor::View* editorView(const ui::Window& window);
  editor::View* activeView() const;
  void withView(const std::function<void(editor::View&)>& operation);
  std::string currentDirectory() const;

  // File commands (file_commands.cpp).
  void NewFile();
  void OpenFile();
  void Open(const std::string& path);
  void SaveFile(std::function<void()> afterSaved = {});
  void SaveFileAs(std::function<void()> afterSaved = {});
  void CloseFile();
  void closeWindow(const std::shared_ptr<ui::Window>& window);
  void discard(const std::shared_ptr<ui::Window>& window);
  bool save(editor::View& view, const std::string& path);
  void afterSave(editor::View& view, const std::string& path, bool created);

  // Autosave (autosave.cpp).
  void noteEdit();
  void cancelAutosave();
  void saveDueDocuments();
  bool writeQuietly(editor::View& view);
  bool savedByAutosave(const ui::Window& window);
  bool autosaveEnabled() const { return autosave_.enabled; }
  // The clock autosave reads; tests replace it.
  void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

  // Watching open files (file_watch.cpp).
  void stampFile(const std::string& path);
  void reloadChangedFiles();
  bool reloadFromDisk(ui::Window& window, editor::View& view);
  void setFileWatchInterval(std::chrono::milliseconds interval) { fileWatchInterval_ = interval; }

  // The language session (language_commands.cpp).
  void StartLanguageServer(const Context& ctx, const std::string& root);
  // Stops the session's server; the start-up code calls it when the loop has ended.
  void StopLanguageServer(const Context& ctx);
  Language& language() { return *language_; }
  void announceOpenDocuments();
  // Sends the changes of the documents edited since the last call, one "didChange" each
  // however many edits there were; runs every loop turn and before every request.
  void sendDocumentChanges();
  void refreshMarks();
  void ShowProblems();
  void ShowLanguageStatus();
  std::vector<std::string> languageReport();
  std::vector<std::string> currentFileReport();

  // Completion (completion.cpp).
  void RequestCompletion();
  void refreshCompletionPrefix();
  void acceptCompletion(const lsp::CompletionItem& item);
  CompletionBox& completion() { return *completion_; }

  // Code navigation and the jump to a location (navigation.cpp).
  void GoToDefinition();
  void GoToTypeDefinition();
  void FindImplementations();
  void FindReferences();
  void SymbolInFile();
  void SymbolInProject();
  void DescribeSymbol();
  void jumpTo(const lsp::Location& location);

  // The project tree (tree.cpp).
  void ProjectTree();
  void closeTree();

  // Terminal windows (terminals.cpp).
  void NewTerminal();
  // Opens a terminal window for the options (the application's wake-ups filled in); nullptr
  // after showing why it could not start.
  std::shared_ptr<ui::Window> openTerminal(terminal::ViewOptions options);
  void closeTerminal(const std::shared_ptr<ui::Window>& window);
  void closeAllTerminals();
  void refreshTerminalTitles();
  terminal::View* terminalView(const ui::Window& window) const;

  // Agent windows (agents.cpp).
  void NewAgent(const std::string& name);
  void closeAgent(const std::shared_ptr<ui::Window>& window);
  void closeAgents();
  void refreshAgentTitles();
  void CancelAgentTurn();
  bool agentTurnRunning() const;
  void CreateAgentsFile();
  bool hasNoAgentsFile() const;
  void AgentStatus();
  std::string agentReport() const;
  acp::View* agentView(const ui::Window& window) const;
  // Permission requests, asked one at a time, oldest first; owner tells the agent window.
  void recordPermission(std::uint64_t owner, acp::Permission permission);
  void askNextPermission();
  void answerPermission(const acp::Permission& permission, const std::string& optionID);
  void dropPermissionsOf(std::uint64_t owner);
  // The agents' file requests, served from the open buffers on the loop's next turn.
  Result<std::string> readForAgent(const Context& closing, const std::string& path);
  Result<void> writeForAgent(const Context& closing, const std::string& path, const std::string& content);
  std::vector<acp::Mention> projectFiles() const;
  void copyFromAgent(const std::string& text);
  // Edit ▸ Paste: the clipboard into the active agent view's prompt, else the editor's paste.
  void PasteClipboard();
  // Runs work on the loop's next turn and waits for it; false when ctx ended first (the work
  // then never runs). Safe from any thread but the loop's.
  bool runOnLoop(const Context& ctx, std::function<void()> work);
  void runLoopTasks();

  // Project tools (tools.cpp, menus.cpp).
  void RunTool(const tools::Tool& tool);
  void refreshRunningTool();
  void finishRun();
  void reloadAfterTools();
  void refreshToolMenus();
  void CreateTools();
  void OpenTools();
  bool HasProjectTools() const { return hasProjectFile(toolsFile()); }

  // Snippets (snippets.cpp).
  void InsertSnippet(const std::string& body);
  void CreateSnippets();
  void OpenSnippets();
  bool HasProjectSnippets() const { return hasProjectFile(snippetsFile()); }

  // Search commands (search_commands.cpp).
  void Find();
  void FindNext() { search(true); }
  void FindPrevious() { search(false); }
  void GoToLine();

  // Project files (project_files.cpp).
  void CreateProjectSettings();
  void OpenProjectSettings();
  bool HasProjectSettings() const;
  void reapplySettings(const std::string& savedPath);
  // How the create and open commands describe a project file.
  struct projectFile {
    std::string title;
    std::string relative;  // as shown to the user
    std::string creator;   // the menu path of the command that creates it
    std::function<bool(const std::string& dir)> exists;
    std::function<std::string(const std::string& dir)> path;
  };
  // Runs create in the project directory, reports, and opens the file; the path on success.
  std::optional<std::string> createProjectFile(const std::string& title,
                                               const std::function<projectfile::Created(const std::string&)>& create,
                                               const Error& alreadyExists);
  void openProjectFile(const projectFile& file);
  bool hasProjectFile(const projectFile& file) const;
  projectFile settingsFile() const;
  projectFile toolsFile() const;
  projectFile snippetsFile() const;
  void rememberTheme(const std::string& name);
  std::string shortPath(const std::string& path) const;
  static std::string describeAutosave(const settings::Settings& s);
  const std::string& settingsPath() const { return settingsPath_; }

  // The way out after a hang-up or a request to end (emergency_save.cpp). emergencySave writes
  // every modified buffer to a file of its own and gives one line per buffer for standard
  // error; endBySignal keeps the work, gives the terminal back, reports, ends the children and
  // dies of the signal.
  std::vector<std::string> emergencySave();
  [[noreturn]] void endBySignal(int signal);

  // Commands.
  void Quit();
  void ToggleLineNumbers();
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

  void viewChanged(const std::shared_ptr<ui::Window>& window, editor::View& view);
  // The text a document event sends, made only when it is sent.
  static Language::Text textOf(const editor::View& view);
  using LocationRequest = std::function<Result<std::vector<lsp::Location>>(
      Language&, const std::string& path, int line, int col, std::string_view lineText)>;
  void askForLocations(const std::string& title, const LocationRequest& ask);
  void showLocations(const std::string& title, const Result<std::vector<lsp::Location>>& answer);
  void chooseLocation(const std::string& title, const std::vector<lsp::Location>& locations);
  std::vector<std::string> locationLabels(const std::vector<lsp::Location>& locations);
  std::vector<std::string> linesOf(const std::string& path);
  void showSymbols(const std::string& title, const Result<std::vector<lsp::Symbol>>& answer,
                   const std::function<std::string(const lsp::Symbol&)>& label);
  void askBeforeClosing(const std::shared_ptr<ui::Window>& window, const std::string& title,
                        std::function<void()> onClosed);
  void search(bool forwards);
  void armAutosave();
  // Starts the watcher thread; it stops when the returned ticker is destroyed.
  std::unique_ptr<Ticker> watchFiles();
  void applyLoadedSettings(const settings::Settings& s);
  void runFilled(const tools::Tool& tool, const std::string& command);
  ui::MenuItems toolItems(const std::string& menuName);
  ui::MenuItems snippetItems();
  ui::MenuItems agentItems();
  acp::Session* activeAgentSession() const;
  // The editor view whose buffer is the file at path, if one is open.
  editor::View* viewFor(const std::string& path) const;
  std::string snippetLanguage() const;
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
  std::shared_ptr<editor::Clipboard> clipboard_;
  std::unique_ptr<Language> language_;
  std::shared_ptr<CompletionBox> completion_;
  bool announced_ = false;
  std::map<const ui::Window*, std::shared_ptr<terminal::View>> terminals_;
  struct agentWindow {
    std::uint64_t id = 0;
    std::unique_ptr<acp::Session> session;
    std::shared_ptr<acp::View> view;
  };
  std::map<const ui::Window*, agentWindow> agents_;
  std::uint64_t agentsOpened_ = 0;
  struct waitingPermission {
    std::uint64_t owner;
    acp::Permission permission;
  };
  struct {
    std::mutex mu;
    std::deque<waitingPermission> waiting;
    bool asking = false;
  } permissions_;
  std::mutex agentFiles_;
  struct {
    std::mutex mu;
    std::vector<std::function<void()>> tasks;
  } loopTasks_;
  std::shared_ptr<ui::Window> treeWindow_;
  std::shared_ptr<filetree::View> treeView_;
  struct toolRun {
    std::unique_ptr<tools::Run> run;
    std::shared_ptr<ui::Dialog> dialog;
    std::shared_ptr<ui::ListBox> list;
    bool editor = false;
    std::uint64_t seen = 0;  // the output's revision the dialog shows
  };
  std::optional<toolRun> running_;
  std::map<std::string, std::map<std::string, std::string>> toolValues_;
  std::atomic<bool> toolsRan_{false};
  FileStamp toolsStamp_;
  std::vector<std::weak_ptr<ui::Window>> changedDocuments_;
  std::string settingsPath_;
  std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
  struct {
    bool enabled = false;
    std::chrono::nanoseconds delay = std::chrono::seconds(2);
    Clock::time_point due{};  // the epoch: nothing due
    std::unique_ptr<Timer> timer;
  } autosave_;
  std::map<std::string, FileStamp> fileStamps_;
  struct {
    std::mutex mu;
    std::map<std::string, FileStamp> stamps;
  } fileWatch_;
  std::chrono::milliseconds fileWatchInterval_ = defaultFileWatchInterval;
  std::string lastSearch_;
  bool lastMatchCase_ = false;
  // Runs the language session's start; declared last so it is joined before anything it uses
  // goes away.
  std::jthread languageStart_;
  bool quitting_ = false;
};

}  // namespace zg::app
