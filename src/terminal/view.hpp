#pragma once
// View: the content of a terminal window. It runs a child on a pseudo-terminal, reads the
// child's output on a background thread into a terminal Screen through the Parser, draws the
// live screen or the scrollback, sends keys to the child as a terminal would, and scrolls back
// through history with Shift-PgUp/PgDn and the mouse wheel.
//
// Threads: a reader feeds the child's output to the parser under the view's lock, in slices
// that release the lock between them, and within the terminals' shared processor budget; a
// refresher calls OnChange at most once per refreshInterval while output arrives, and a last
// time when the session ends; a writer sends keys, pastes and the terminal's answers to the
// child's queries as fast as it takes them, so a child that does not read never holds up the
// loop. Everything else runs on the loop thread, which never waits for the reader: drawing
// takes the lock only when it is free, and otherwise shows the last frame (or one the reader
// made for it between two slices). The lock is never held while writing to or resizing the
// session, nor while calling a callback.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/error.hpp"
#include "terminal/child.hpp"
#include "terminal/parse_budget.hpp"
#include "terminal/parser.hpp"
#include "terminal/screen.hpp"
#include "terminal/session.hpp"
#include "ui/widget.hpp"

namespace zg::terminal {

inline constexpr std::chrono::milliseconds refreshInterval{16};
// Output is parsed in slices of at most this many bytes, the lock released between them.
inline constexpr std::size_t parseSlice = 2048;
// Bytes waiting for a child that does not read its input, at most.
inline constexpr std::size_t inputQueueLimit = 8 << 20;
// Lines the view scrolls per turn of the mouse wheel.
inline constexpr int wheelStep = 3;

struct ViewOptions : Options {
  // A fixed title, used until the child sets one; may be empty.
  std::string Name{};
  // Called on a background thread when there is new output to draw, and once more after the
  // session ended. Must only post a wake-up to the loop.
  std::function<void()> OnChange{};
  // Called once on a background thread when the child's output has ended (the child exited
  // or the view was closed). Must only post a wake-up or record a flag.
  std::function<void()> OnExit{};
  // Called on the reader thread with each piece of the child's output as it arrives. Must
  // only record it.
  std::function<void(std::string_view bytes)> OnOutput{};
  // Called once on the reader thread with the child's exit status, once its output has ended
  // and it has been reaped; before OnExit. Must only record it.
  std::function<void(const ExitStatus& status)> OnExited{};
  // Shares the processor among terminals; the editor's one when absent.
  ParseBudget* Budget = nullptr;
};

class View final : public ui::FocusBox {
  struct Token {
    explicit Token() = default;
  };

 public:
  // Starts the child and the view's two threads; a Width of 0 or less starts at 80 by 24. The
  // view starts focused. Errors of starting the child are returned as they are.
  static Result<std::shared_ptr<View>> NewView(ViewOptions options);

  View(Token, Session session, ViewOptions options, int width, int height);
  // Closes the session and joins the threads.
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The title the child set; else the Name given; else the program's file name.
  std::string Title() const;

  // Resizes the screen and the child's terminal to the bounds (each at least 1 cell) when the
  // size changed.
  void SetBounds(const ui::Rect& r) override;
  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;
  // Sends pasted text to the child as one write, between the bracketed-paste markers when the
  // program asked for them (the markers themselves are taken out of the text, so a paste
  // cannot end itself early); line ends go as carriage returns, as a terminal sends them.
  // Fails, sending nothing, when the child has left that much input unread already.
  Result<void> Paste(std::string_view text);

  // Positive lines go back into history; the offset stays between 0 and the scrollback's
  // length.
  void ScrollBy(int lines);
  void ScrollToBottom();
  int ScrollOffset() const;

  // Whether the session has ended, by the child's exit or by Close.
  bool Exited() const;
  // The child's exit status, once it has been reaped after its output ended.
  std::optional<ExitStatus> Status() const;
  // Kills the child and its process group; the view keeps showing what they wrote, and the
  // session ends as it would by their exit.
  Result<void> Kill();
  // The last count lines of the scrollback and screen that hold text, without trailing blanks.
  std::vector<std::string> LastLines(int count) const;
  // Ends the session: kills the child and waits for it and for the view's threads, so the
  // last callbacks have run when it returns (called from a callback, it cannot wait for the
  // thread it runs on). Later calls do nothing.
  Result<void> Close();

 private:
  friend struct ViewTesting;

  // What a frame shows: the cells of the view's area (the screen or the scrollback as scrolled
  // back), copied under the lock so that drawing it needs none.
  struct Frame {
    std::uint64_t generation = 0;  // of the screen it was taken from; 0 for none yet
    int width = 0;
    int height = 0;
    std::vector<Cell> cells;  // width * height; default colours still to be replaced
    std::optional<Cursor> cursor;  // where the cursor shows, when it does
    bool reverse = false;          // the screen is in reverse video
    std::array<std::int32_t, 256> palette{};  // colours the program set, -1 where unchanged
    bool paletteChanged = false;
  };

  void start();
  void read();
  void refresh();
  void write();
  // Queues bytes for the writer; fails when the queue would pass its limit.
  Result<void> send(std::string bytes);
  void consume(std::string_view bytes);
  // The state the loop reads without the lock, published after each slice (lock held).
  void publish();
  // Resizes the screen to the size the bounds ask for (lock held); whether it changed.
  bool applySize();
  // Resizes the screen and the child's terminal when the bounds asked for a new size.
  void resizeIfWanted();
  // Copies what the view's area shows into frame (lock held).
  void capture(Frame& frame, int width, int height) const;
  void paint(const ui::Painter& p, const theme::Theme& theme) const;
  void wake();
  // Gives the closed signal; only the first call counts.
  void signalClosed();
  void join();

  Session session_;
  const std::string name_;
  const std::function<void()> onChange_;
  const std::function<void()> onExit_;
  const std::function<void(std::string_view)> onOutput_;
  const std::function<void(const ExitStatus&)> onExited_;
  ParseBudget& budget_;

  // Guards the screen and the parser.
  mutable std::mutex mu_;
  Screen screen_;
  Parser parser_;
  ReportedColours colours_;  // what the theme shows, given to the parser under the lock

  // Published for the loop, which never waits for the lock to read them.
  std::atomic<std::uint64_t> generation_{1};  // bumped by every change of what shows
  std::atomic<int> scrollOffset_{0};
  std::atomic<int> historyLen_{0};
  std::atomic<bool> applicationCursor_{false};
  std::atomic<bool> bracketedPaste_{false};
  std::atomic<bool> newlineMode_{false};
  std::atomic<std::uint64_t> wantedSize_{0};  // width << 32 | height the bounds ask for
  std::atomic<std::uint64_t> shownSize_{0};   // the screen's
  mutable std::mutex titleMu_;
  std::string title_;
  std::string publishedTitle_;  // the reader's copy, to notice changes

  // The loop's frame; and one the reader made because the loop found the lock taken.
  Frame frame_;
  std::atomic<bool> frameWanted_{false};
  std::atomic<std::uint64_t> frameSize_{0};  // the size of the frame wanted
  std::mutex madeMu_;
  Frame made_;

  // Guards the dirty token, the closed signal and the exit status; the refresher waits on it.
  mutable std::mutex signalMu_;
  std::condition_variable signal_;
  bool dirty_ = false;
  bool closed_ = false;
  std::optional<ExitStatus> status_;

  // Guards the bytes waiting for the child, which the writer waits on.
  std::mutex inputMu_;
  std::condition_variable inputReady_;
  std::string input_;
  std::size_t writing_ = 0;  // bytes the writer has taken and not yet written
  bool inputClosed_ = false;

  // Last, so that they are joined before anything they use goes away.
  std::jthread reader_;
  std::jthread refresher_;
  std::jthread writer_;
};

}  // namespace zg::terminal
