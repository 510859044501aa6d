#pragma once
// The terminal screen: a grid of cells drawn into and shown as frames, a cursor, and the source
// of input events. `TtyScreen` drives a real terminal; `MemoryScreen` keeps everything in memory
// for tests.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/events.hpp"
#include "platform/style.hpp"

namespace zg {

struct Cell {
  char32_t rune = ' ';
  Style style;
  bool operator==(const Cell&) const = default;
};

// The rune a cell shows for r: C0 and C1 controls and DEL become visible symbols (U+2400 block,
// or U+FFFD for C1), bytes kept from invalid UTF-8 become U+FFFD, so nothing written into a cell
// can act as a control on the terminal.
char32_t VisibleRune(char32_t r);

class CellGrid {
 public:
  void Resize(int width, int height);  // keeps what fits, clears the rest
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  const Cell& At(int x, int y) const { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  Cell& At(int x, int y) { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  void Fill(const Cell& c);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

// Events in order of arrival, posted from any thread and taken by the loop.
class EventQueue {
 public:
  void Post(Event e);
  // Blocks until an event arrives or the queue is closed (nullopt).
  std::optional<Event> Wait();
  std::optional<Event> TryPop();
  std::size_t Size() const;
  void Close();
  bool Closed() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Event> events_;
  bool closed_ = false;
};

enum class CursorShape { Default, SteadyBlock };

class Screen {
 public:
  virtual ~Screen() = default;

  virtual Result<void> Init() = 0;
  // Gives the terminal back as it was; safe to call more than once.
  virtual void Fini() = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetCell(int x, int y, char32_t rune, Style style) = 0;
  // The cell at (x, y), or a space in the default style outside the screen.
  virtual Cell GetCell(int x, int y) const = 0;
  virtual void ShowCursor(int x, int y) = 0;
  virtual void HideCursor() = 0;
  virtual void SetCursorStyle(CursorShape shape, Color color) = 0;
  // Makes the terminal show the cells drawn since the last frame.
  virtual void Show() = 0;
  // Makes the next Show redraw every cell.
  virtual void Sync() = 0;

  // The next event; blocks. nullopt when the screen will deliver no more events.
  virtual std::optional<Event> PollEvent() = 0;
  // The next event if one is waiting already (input the terminal has sent included); never
  // blocks.
  virtual std::optional<Event> TryPollEvent() = 0;
  // Safe from any thread.
  virtual void PostEvent(Event e) = 0;

  virtual void EnableMouse() = 0;
  virtual void EnablePaste() = 0;
  // Puts text on the system clipboard through the terminal (OSC 52).
  virtual void SetClipboard(std::string_view text) = 0;
};

// A screen in memory: tests inject events and read cells back. PollEvent never blocks: with
// no event queued it answers nullopt, so a loop run over injected events returns when they
// are used up.
class MemoryScreen : public Screen {
 public:
  explicit MemoryScreen(int width = 80, int height = 25);

  Result<void> Init() override;
  void Fini() override { finished_ = true; }
  int Width() const override { return cells_.Width(); }
  int Height() const override { return cells_.Height(); }
  void SetCell(int x, int y, char32_t rune, Style style) override;
  Cell GetCell(int x, int y) const override;
  void ShowCursor(int x, int y) override;
  void HideCursor() override { cursorVisible_ = false; }
  void SetCursorStyle(CursorShape shape, Color color) override;
  void Show() override { ++frames_; }
  void Sync() override { ++syncs_; }
  std::optional<Event> PollEvent() override;
  std::optional<Event> TryPollEvent() override { return PollEvent(); }
  void PostEvent(Event e) override { queue_.Post(std::move(e)); }
  void EnableMouse() override { mouse_ = true; }
  void EnablePaste() override { paste_ = true; }
  void SetClipboard(std::string_view text) override { clipboard_ = text; }

  // Test side.
  void Resize(int width, int height);  // resizes and queues a ResizeEvent
  void InjectKey(KeyEvent k) { PostEvent(k); }
  void InjectText(std::u32string_view text);  // one character key per rune
  void InjectMouse(int x, int y, std::uint16_t buttons, std::uint8_t mods = ModNone);
  // How many events wait to be taken.
  std::size_t Queued() const { return queue_.Size(); }
  // The runes of row y from column x, n cells (to the end of the row when n < 0).
  std::u32string Row(int y, int x = 0, int n = -1) const;
  std::string RowText(int y, int x = 0, int n = -1) const;  // the same as UTF-8
  bool CursorVisible() const { return cursorVisible_; }
  int CursorX() const { return cursorX_; }
  int CursorY() const { return cursorY_; }
  CursorShape CursorShapeSet() const { return cursorShape_; }
  Color CursorColor() const { return cursorColor_; }
  int Frames() const { return frames_; }
  int Syncs() const { return syncs_; }
  bool MouseEnabled() const { return mouse_; }
  bool PasteEnabled() const { return paste_; }
  bool Finished() const { return finished_; }
  const std::string& Clipboard() const { return clipboard_; }

 private:
  CellGrid cells_;
  EventQueue queue_;
  bool cursorVisible_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  CursorShape cursorShape_ = CursorShape::Default;
  Color cursorColor_;
  int frames_ = 0, syncs_ = 0;
  bool mouse_ = false, paste_ = false, finished_ = false;
  std::string clipboard_;
};

}  // namespace zg
