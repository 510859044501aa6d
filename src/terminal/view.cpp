#include "terminal/view.hpp"

#include <algorithm>
#include <array>

#include "platform/thread.hpp"
#include "platform/tty_colors.hpp"
#include "terminal/key_encoding.hpp"
#include "terminal/last_lines.hpp"
#include "theme/theme.hpp"
#include "version/version.hpp"

namespace zg::terminal {
namespace {

constexpr std::size_t readBufferSize = 8192;
// The size a view starts at when none is given; the first layout resizes it.
constexpr int defaultWidth = 80;
constexpr int defaultHeight = 24;
// A read of this much or more is output in bulk, which waits for the budget; the terminal hands
// over what the program wrote in pieces of about 4 KB however much it writes.
constexpr std::size_t floodRead = 1024;
// The longest a reader waits for the budget at a time, so it keeps up with a resize or close.
constexpr std::chrono::milliseconds longestPause{100};
// How much nicer than the loop the readers are.
constexpr int readerNice = 10;

std::uint64_t packSize(int width, int height) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 | static_cast<std::uint32_t>(height);
}

std::pair<int, int> unpackSize(std::uint64_t size) {
  return {static_cast<int>(size >> 32), static_cast<int>(size & 0xFFFFFFFF)};
}

// A theme colour as the 24-bit value it shows; fallback for the terminal's own default.
std::uint32_t shownRGB(Color c, std::uint32_t fallback) {
  if (c.IsRGB()) return c.Hex();
  if (c.IsPalette()) return PaletteRGB(c.Index());
  return fallback;
}

}  // namespace

Result<std::shared_ptr<View>> View::NewView(ViewOptions options) {
  if (options.Width <= 0) {
    options.Width = defaultWidth;
    options.Height = defaultHeight;
  }
  auto session = Session::Start(options);
  if (!session) return Fail(session.error());
  int width = options.Width, height = options.Height;
  auto view = std::make_shared<View>(Token{}, std::move(*session), std::move(options), width, height);
  view->start();
  return view;
}

View::View(Token, Session session, ViewOptions options, int width, int height)
    : session_(std::move(session)),
      name_(std::move(options.Name)),
      onChange_(std::move(options.OnChange)),
      onExit_(std::move(options.OnExit)),
      onOutput_(std::move(options.OnOutput)),
      onExited_(std::move(options.OnExited)),
      budget_(options.Budget != nullptr ? *options.Budget : ParseBudget::Shared()),
      screen_(width, height),
      parser_(screen_, version::Current().Number),
      wantedSize_(packSize(width, height)),
      shownSize_(packSize(width, height)) {
  focused_ = true;
}

View::~View() { (void)Close(); }

void View::start() {
  reader_ = StartThread([this] { read(); });
  refresher_ = StartThread([this] { refresh(); });
  writer_ = StartThread([this] { write(); });
}

void View::read() {
  std::array<char, readBufferSize> buffer;
  bool flooded = false;
  auto cpu = ThreadCPUTime();
  while (true) {
    auto n = session_.Read(buffer);
    if (!n) break;
    std::string_view bytes(buffer.data(), *n);
    if (onOutput_) onOutput_(bytes);
    if (*n >= floodRead) {
      // From its first flood on, a terminal's parsing yields to the loop: however many flood,
      // keys and frames come first. (Not before: the echo of what the user types stays as
      // quick as the loop; and a thread cannot take back the priority it gave up.)
      if (!flooded) LowerPriority(readerNice);
      flooded = true;
      budget_.Enter();
      consume(bytes);
      budget_.Leave();
    } else {
      consume(bytes);
    }
    // A child that has much to say waits its turn, so that busy terminals together stay within
    // their share of the processor; output that came in a few bytes (an echo) never waits.
    auto now = ThreadCPUTime();
    auto pause = budget_.Spend(now - cpu, ParseBudget::Clock::now(), *n >= floodRead ? this : nullptr);
    cpu = now;
    if (*n >= floodRead && pause.count() > 0) {
      std::unique_lock lock(signalMu_);
      signal_.wait_for(lock, std::min<std::chrono::nanoseconds>(pause, longestPause), [this] { return closed_; });
    }
  }
  // The output ends when the child's side of the terminal is gone, as it is once the child
  // has exited; a child killed by Close is reaped there.
  ExitStatus status = session_.Wait();
  {
    std::lock_guard lock(signalMu_);
    status_ = status;
  }
  if (onExited_) onExited_(status);
  signalClosed();
  if (onExit_) onExit_();
}

void View::consume(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += parseSlice) {
    std::string replies;
    bool frameMade = false;
    {
      std::lock_guard lock(mu_);
      parser_.Write(bytes.substr(at, parseSlice));
      scrollOffset_ = 0;
      replies = parser_.TakeReplies();
      publish();
      // The loop found the lock taken: it gets a frame from here, so it never waits.
      if (frameWanted_.exchange(false)) {
        auto [width, height] = unpackSize(frameSize_);
        std::lock_guard made(madeMu_);
        capture(made_, width, height);
        frameMade = true;
      }
    }
    // Answers go after the slice that asked, through the same bounded queue as keys; when the
    // child does not read them, they are dropped.
    if (!replies.empty()) (void)send(std::move(replies));
    resizeIfWanted();
    if (frameMade) wake();
  }
  wake();
}

void View::wake() {
  {
    std::lock_guard lock(signalMu_);
    dirty_ = true;
  }
  signal_.notify_all();
}

void View::publish() {
  generation_.fetch_add(1);
  historyLen_ = screen_.ScrollbackLen();
  applicationCursor_ = screen_.ApplicationCursor();
  bracketedPaste_ = screen_.BracketedPaste();
  newlineMode_ = screen_.NewlineMode();
  if (parser_.Title() != publishedTitle_) {
    publishedTitle_ = parser_.Title();
    std::lock_guard lock(titleMu_);
    title_ = publishedTitle_;
  }
}

bool View::applySize() {
  auto [width, height] = unpackSize(wantedSize_);
  if (screen_.Width() == width && screen_.Height() == height) return false;
  screen_.Resize(width, height);
  shownSize_ = packSize(width, height);
  publish();
  return true;
}

void View::resizeIfWanted() {
  std::uint64_t wanted = wantedSize_;
  if (wanted == shownSize_) return;
  {
    std::lock_guard lock(mu_);
    if (!applySize()) return;
  }
  auto [width, height] = unpackSize(wanted);
  // The child learns of the new size from the kernel; a child already gone cannot care.
  (void)session_.Resize(width, height);
}

// Sleeps until output arrives rather than polling, and after each OnChange lets a whole
// interval pass before the next, so a child writing without pause wakes the loop at most
// about sixty times a second.
void View::refresh() {
  std::unique_lock lock(signalMu_);
  while (true) {
    signal_.wait(lock, [this] { return dirty_ || closed_; });
    if (closed_) break;
    dirty_ = false;
    lock.unlock();
    if (onChange_) onChange_();
    lock.lock();
    signal_.wait_for(lock, refreshInterval, [this] { return closed_; });
  }
  lock.unlock();
  if (onChange_) onChange_();
}

void View::signalClosed() {
  {
    std::lock_guard lock(signalMu_);
    if (closed_) return;
    closed_ = true;
  }
  signal_.notify_all();
  {
    std::lock_guard lock(inputMu_);
    inputClosed_ = true;
  }
  inputReady_.notify_all();
}

void View::write() {
  std::unique_lock lock(inputMu_);
  while (true) {
    inputReady_.wait(lock, [this] { return !input_.empty() || inputClosed_; });
    if (inputClosed_) return;
    std::string bytes = std::move(input_);
    input_.clear();
    writing_ = bytes.size();
    lock.unlock();
    // Blocks while the child does not read; Close ends the wait.
    (void)session_.Write(bytes);
    lock.lock();
    writing_ = 0;
  }
}

Result<void> View::send(std::string bytes) {
  {
    std::lock_guard lock(inputMu_);
    if (inputClosed_) return {};
    if (writing_ + input_.size() + bytes.size() > inputQueueLimit) {
      return Fail(Errorf("terminal: the program is not reading its input; {} bytes were not sent", bytes.size()));
    }
    input_ += bytes;
  }
  inputReady_.notify_one();
  return {};
}

Result<void> View::Paste(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 12);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      bytes += '\r';
    } else if (text[i] == '\r') {
      bytes += '\r';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      bytes += text[i];
    }
  }
  if (bracketedPaste_) {
    constexpr std::string_view end = "\x1b[201~";
    for (auto at = bytes.find(end); at != std::string::npos; at = bytes.find(end, at)) bytes.erase(at, end.size());
    bytes = "\x1b[200~" + bytes + std::string(end);
  }
  ScrollToBottom();
  return send(std::move(bytes));
}

bool View::Exited() const {
  std::lock_guard lock(signalMu_);
  return closed_;
}

std::optional<ExitStatus> View::Status() const {
  std::lock_guard lock(signalMu_);
  return status_;
}

Result<void> View::Kill() { return session_.Kill(); }

std::vector<std::string> View::LastLines(int count) const {
  std::lock_guard lock(mu_);
  return terminal::LastLines(screen_, count);
}

Result<void> View::Close() {
  signalClosed();
  auto closed = session_.Close();
  join();
  return closed;
}

void View::join() {
  for (std::jthread* t : {&reader_, &refresher_, &writer_}) {
    if (t->joinable() && t->get_id() != std::this_thread::get_id()) t->join();
  }
}

std::string View::Title() const {
  {
    std::lock_guard lock(titleMu_);
    if (!title_.empty()) return title_;
  }
  if (!name_.empty()) return name_;
  return session_.Command();
}

void View::SetBounds(const ui::Rect& r) {
  bounds_ = r;
  std::uint64_t wanted = packSize(std::max(r.W, 1), std::max(r.H, 1));
  wantedSize_ = wanted;
  if (wanted == shownSize_) return;
  // A reader holding the lock applies the size after its slice.
  std::unique_lock lock(mu_, std::try_to_lock);
  if (!lock) return;
  if (!applySize()) return;
  lock.unlock();
  auto [width, height] = unpackSize(wanted);
  (void)session_.Resize(width, height);
}

void View::capture(Frame& frame, int width, int height) const {
  frame.generation = generation_;
  frame.width = width;
  frame.height = height;
  frame.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Cell{U' ', Style{}});
  const int offset = std::min(scrollOffset_.load(), screen_.ScrollbackLen());
  const int history = screen_.ScrollbackLen();
  for (int r = 0; r < height; ++r) {
    int index = history + r - offset;
    if (index < 0) continue;
    int screenRow = index - history;
    if (index >= history && screenRow >= screen_.Height()) break;
    const Line& line = index < history ? screen_.ScrollbackLine(index) : screen_.Row(screenRow);
    int n = std::min(line.Width(), width);
    Cell* out = frame.cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
    for (int c = 0; c < n; ++c) out[c] = line.At(c);
  }
  frame.cursor.reset();
  if (offset == 0 && screen_.CursorVisible()) frame.cursor = screen_.CursorPos();
  frame.reverse = screen_.ReverseVideo();
  frame.paletteChanged = screen_.PaletteChanged();
  if (frame.paletteChanged) {
    for (int i = 0; i < 256; ++i) {
      auto set = screen_.PaletteColour(i);
      frame.palette[static_cast<std::size_t>(i)] = set ? static_cast<std::int32_t>(*set) : -1;
    }
  }
}

void View::Draw(const ui::Painter& parent, const theme::Theme& theme) {
  const int width = std::max(bounds_.W, 0), height = std::max(bounds_.H, 0);
  // Hidden under other windows: the screen is copied once some of it shows again.
  if (!parent.ShowsAny(bounds_.Move(-parent.OriginX(), -parent.OriginY()))) return;
  if (frame_.generation != generation_ || frame_.width != width || frame_.height != height) {
    std::unique_lock lock(mu_, std::try_to_lock);
    if (lock) {
      const Style base = theme.Style("terminal.text");
      ReportedColours colours{shownRGB(base.fg, 0xE5E5E5), shownRGB(base.bg, 0x000000),
                              shownRGB(theme.Style("terminal.cursor").bg, shownRGB(base.fg, 0xE5E5E5))};
      if (colours != parser_.Colours()) parser_.SetReportedColours(colours);
      capture(frame_, width, height);
      frameWanted_ = false;
    } else {
      // The reader is parsing: this frame shows the last one, and the reader makes the next.
      frameSize_ = packSize(width, height);
      frameWanted_ = true;
      std::unique_lock made(madeMu_, std::try_to_lock);
      if (made && made_.generation > frame_.generation) std::swap(frame_, made_);
    }
  }
  paint(parent.Sub(bounds_), theme);
}

void View::paint(const ui::Painter& p, const theme::Theme& theme) const {
  const Style base = theme.Style("terminal.text");
  const int width = std::min(frame_.width, bounds_.W), height = std::min(frame_.height, bounds_.H);
  // Every cell of the frame is drawn; only an area the frame does not cover (just after a
  // resize) needs clearing first.
  if (width < bounds_.W || height < bounds_.H) p.Clear(base);
  for (int r = 0; r < height; ++r) {
    const Cell* row = frame_.cells.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(frame_.width);
    for (int c = 0; c < width; ++c) {
      Cell cell = row[c];
      // The right half of a wide character is drawn with its left half.
      if (cell.Continuation()) continue;
      // Covered by a window above (both halves, for a wide character).
      bool wide = c + 1 < width && row[c + 1].Continuation();
      if (!p.Shows(c, r) && !(wide && p.Shows(c + 1, r))) continue;
      if (frame_.paletteChanged) {
        for (Color* colour : {&cell.style.fg, &cell.style.bg}) {
          if (colour->IsPalette() && frame_.palette[colour->Index()] >= 0) {
            *colour = Color::FromHex(static_cast<std::uint32_t>(frame_.palette[colour->Index()]));
          }
        }
      }
      // The child's default colours are the theme's.
      if (cell.style.fg.IsDefault()) cell.style.fg = base.fg;
      if (cell.style.bg.IsDefault()) cell.style.bg = base.bg;
      if (frame_.reverse) cell.style.attrs ^= AttrReverse;
      p.SetCell(c, r, cell.rune, cell.style);
      for (char32_t m : cell.MarkRunes()) {
        if (m != 0) p.Combine(c, r, m);
      }
    }
  }
  if (frame_.cursor && focused_ && frame_.cursor->Row < height && frame_.cursor->Col < width) {
    p.Restyle(frame_.cursor->Col, frame_.cursor->Row, theme.Style("terminal.cursor"));
    p.ShowCursor(frame_.cursor->Col, frame_.cursor->Row);
  }
}

void View::ScrollBy(int lines) {
  int offset = std::clamp(scrollOffset_.load() + lines, 0, historyLen_.load());
  if (scrollOffset_.exchange(offset) != offset) generation_.fetch_add(1);
}

void View::ScrollToBottom() {
  if (scrollOffset_.exchange(0) != 0) generation_.fetch_add(1);
}

int View::ScrollOffset() const { return scrollOffset_; }

bool View::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  if ((key.Is(Key::PgUp) || key.Is(Key::PgDn)) && key.Has(ModShift)) {
    int page = std::max(bounds_.H - 1, 1);
    ScrollBy(key.Is(Key::PgUp) ? page : -page);
    return true;
  }
  if (Exited()) return false;
  std::string bytes = Encode(key, applicationCursor_);
  // In newline mode Enter sends a line feed after the carriage return.
  if (key.Is(Key::Enter) && newlineMode_) bytes = "\r\n";
  if (bytes.empty()) return false;
  ScrollToBottom();
  // A child that is going away cannot take keys; its end shows through the reader.
  (void)send(std::move(bytes));
  return true;
}

bool View::HandleMouse(const MouseEvent& event) {
  if (!hit(event)) return false;
  // A press of the primary button is taken, so the window does not act on it: there is no
  // selection to start.
  if (event.buttons & ButtonPrimary) return true;
  if (event.buttons & WheelUp) {
    ScrollBy(wheelStep);
    return true;
  }
  if (event.buttons & WheelDown) {
    ScrollBy(-wheelStep);
    return true;
  }
  return false;
}

}  // namespace zg::terminal
