#pragma once
// The terminal screen: a grid of cells drawn into and shown as frames, a cursor, and the source
// of input events. `TtyScreen` drives a real terminal; `MemoryScreen` keeps everything in memory
// for tests.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/mark_table.hpp"
#include "platform/events.hpp"
#include "platform/style.hpp"

namespace zg {

// One cell of the screen: a character, the combining marks drawn with it, and a style. A wide
// character takes two cells: its own, of width 2, and the next one, of width 0, which only
// continues it. Sixteen bytes without padding, so that rows of cells copy and compare fast.
struct Cell {
  char32_t rune = ' ';
  [[no_unique_address]] Style style;  // the width and marks live in its padding
  std::uint8_t width = 1;
  // Zero-width characters that join the rune, as a number of the mark table (0 for none). A cell
  // keeps as many as common terminals do (two) and drops the rest.
  std::uint16_t marks = 0;

  const MarkPair& MarkRunes() const { return Marks(marks); }
  // Adds a mark after those the cell has, unless it has two.
  void AddMark(char32_t mark) {
    MarkPair m = MarkRunes();
    if (m[1] != 0) return;
    m[m[0] == 0 ? 0 : 1] = mark;
    marks = MarkId(m);
  }
  bool operator==(const Cell& o) const {
    std::uint64_t a[2], b[2];
    std::memcpy(a, this, sizeof a);
    std::memcpy(b, &o, sizeof b);
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
  }
  bool Continuation() const { return width == 0; }
};
// The members take 4 + 9 + 1 + 2 bytes: no byte is padding, so comparing bytes compares cells.
static_assert(sizeof(Cell) == 16);

// The rune a cell shows for r: C0 and C1 controls and DEL become visible symbols (U+2400 block,
// or U+FFFD for C1), bytes kept from invalid UTF-8 become U+FFFD, so nothing written into a cell
// can act as a control on the terminal.
char32_t VisibleRune(char32_t r);

// The cells of a screen. Put keeps wide characters whole: a wide character covers the cell
// after it, writing over either half of one blanks the other half, and a wide character with
// no room left in its row becomes a blank.
class CellGrid {
 public:
  void Resize(int width, int height);  // keeps what fits, clears the rest
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  const Cell& At(int x, int y) const { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  Cell& At(int x, int y) { return cells_[static_cast<std::size_t>(y) * width_ + x]; }
  void Fill(const Cell& c);
  // Whether row y here holds the same cells as row yo of other, which has the same width.
  bool RowEquals(int y, const CellGrid& other, int yo) const {
    return std::memcmp(&At(0, y), &other.At(0, yo), sizeof(Cell) * static_cast<std::size_t>(width_)) == 0;
  }

  // Writes the character VisibleRune(rune) at (x, y), with no marks; nothing outside the grid.
  void Put(int x, int y, char32_t rune, const Style& style);
  // Put of the same rune in columns [from, to) of row y, which the caller keeps inside; a wide
  // rune fills them with blanks.
  void FillRow(int from, int to, int y, char32_t rune, const Style& style);
  // Adds a zero-width character to the character covering (x, y).
  void Combine(int x, int y, char32_t mark);
  // Gives the cell at (x, y) another style, keeping what it shows.
  void Restyle(int x, int y, const Style& style);

 private:
  // Blanks the other half of a wide character that covers (x, y).
  void split(int x, int y);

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
  // The next event if one comes within `wait`; nullopt otherwise or once closed.
  std::optional<Event> WaitFor(std::chrono::milliseconds wait);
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

// The largest screen laid out and drawn, in cells. A larger terminal shows this much in its top
// left corner and the rest blank, so that the memory for the cells and the time a frame takes
// stay bounded whatever size a terminal reports. Wider than any terminal on an 8K display in a
// readable font, and taller.
inline constexpr int MaxScreenWidth = 1000;
inline constexpr int MaxScreenHeight = 1000;

class Screen {
 public:
  virtual ~Screen() = default;

  virtual Result<void> Init() = 0;
  // Gives the terminal back as it was; safe to call more than once.
  virtual void Fini() = 0;

  int Width() const { return cells_.Width(); }
  int Height() const { return cells_.Height(); }
  // Drawing into the grid of the next frame (see CellGrid).
  void SetCell(int x, int y, char32_t rune, Style style) { cells_.Put(x, y, rune, style); }
  // SetCell of the rune in columns [from, to) of row y, all on the screen.
  void FillRow(int from, int to, int y, char32_t rune, Style style) { cells_.FillRow(from, to, y, rune, style); }
  void Combine(int x, int y, char32_t mark) { cells_.Combine(x, y, mark); }
  void Restyle(int x, int y, Style style) { cells_.Restyle(x, y, style); }
  // The cell at (x, y), or a space in the default style outside the screen.
  Cell GetCell(int x, int y) const { return cells_.Inside(x, y) ? cells_.At(x, y) : Cell{}; }
  virtual void ShowCursor(int x, int y) = 0;
  virtual void HideCursor() = 0;
  virtual void SetCursorStyle(CursorShape shape, Color color) = 0;
  // Makes the terminal show the cells drawn since the last frame.
  virtual void Show() = 0;
  // Makes the next Show redraw every cell.
  virtual void Sync() = 0;

  // The next event; blocks. nullopt when the screen will deliver no more events.
  virtual std::optional<Event> PollEvent() = 0;
  // The next event if one is waiting already (input the terminal has sent included) or comes
  // within `wait`; nullopt when none did.
  virtual std::optional<Event> TryPollEvent(std::chrono::milliseconds wait = {}) = 0;
  // Safe from any thread.
  virtual void PostEvent(Event e) = 0;

  virtual void EnableMouse() = 0;
  virtual void EnablePaste() = 0;
  // Puts text on the system clipboard through the terminal (OSC 52).
  virtual void SetClipboard(std::string_view text) = 0;

 protected:
  // Sizes the cells for a terminal of that size: no larger than MaxScreenWidth by
  // MaxScreenHeight.
  void resizeCells(int width, int height);

  CellGrid cells_;
};

// A screen in memory: tests inject events and read cells back. PollEvent never blocks: with
// no event queued it answers nullopt, so a loop run over injected events returns when they
// are used up.
class MemoryScreen : public Screen {
 public:
  explicit MemoryScreen(int width = 80, int height = 25);

  Result<void> Init() override;
  void Fini() override { finished_ = true; }
  void ShowCursor(int x, int y) override;
  void HideCursor() override { cursorVisible_ = false; }
  void SetCursorStyle(CursorShape shape, Color color) override;
  void Show() override { ++frames_; }
  void Sync() override { ++syncs_; }
  std::optional<Event> PollEvent() override;
  std::optional<Event> TryPollEvent(std::chrono::milliseconds wait = {}) override;
  void PostEvent(Event e) override { queue_.Post(std::move(e)); }
  void EnableMouse() override { mouse_ = true; }
  void EnablePaste() override { paste_ = true; }
  void SetClipboard(std::string_view text) override { clipboard_ = text; }

  // Test side.
  void Resize(int width, int height);  // resizes (as far as the cap allows) and queues a ResizeEvent
  void InjectKey(KeyEvent k) { PostEvent(k); }
  void InjectText(std::u32string_view text);  // one character key per rune
  void InjectMouse(int x, int y, std::uint16_t buttons, std::uint8_t mods = ModNone);
  // Whether TryPollEvent waits as long as it is asked for events posted from other threads, as
  // a terminal does. Off by default: every poll returns at once, so the loop returns as soon as
  // the injected events are handled.
  void WaitForPosts(bool on) { waits_ = on; }
  // How many events wait to be taken.
  std::size_t Queued() const { return queue_.Size(); }
  // What row y shows from column x over n cells (to the end of the row when n < 0): each
  // character with its marks; the right half of a wide character adds nothing.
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
  EventQueue queue_;
  bool cursorVisible_ = false;
  int cursorX_ = 0, cursorY_ = 0;
  CursorShape cursorShape_ = CursorShape::Default;
  Color cursorColor_;
  int frames_ = 0, syncs_ = 0;
  bool mouse_ = false, paste_ = false, finished_ = false, waits_ = false;
  std::string clipboard_;
};

}  // namespace zg
