#include "terminal/view.hpp"

#include <algorithm>
#include <array>

#include "platform/thread.hpp"
#include "terminal/key_encoding.hpp"
#include "terminal/last_lines.hpp"
#include "theme/theme.hpp"

namespace zg::terminal {
namespace {

constexpr std::size_t readBufferSize = 8192;
// The size a view starts at when none is given; the first layout resizes it.
constexpr int defaultWidth = 80;
constexpr int defaultHeight = 24;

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
      screen_(width, height),
      parser_(screen_) {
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
  while (true) {
    auto n = session_.Read(buffer);
    if (!n) break;
    std::string_view bytes(buffer.data(), *n);
    if (onOutput_) onOutput_(bytes);
    consume(bytes);
  }
  // The output ends when the child's side of the terminal is gone, as it is once the child
  // has exited; a child killed by Close is reaped there.
  ExitStatus status = session_.Wait();
  {
    std::lock_guard lock(mu_);
    status_ = status;
  }
  if (onExited_) onExited_(status);
  signalClosed();
  if (onExit_) onExit_();
}

void View::consume(std::string_view bytes) {
  {
    std::lock_guard lock(mu_);
    parser_.Write(bytes);
    scrollOffset_ = 0;
  }
  {
    std::lock_guard lock(signalMu_);
    dirty_ = true;
  }
  signal_.notify_one();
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
  bool bracketed;
  {
    std::lock_guard lock(mu_);
    bracketed = screen_.BracketedPaste();
  }
  if (bracketed) {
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
  std::lock_guard lock(mu_);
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
    std::lock_guard lock(mu_);
    if (!parser_.Title().empty()) return parser_.Title();
  }
  if (!name_.empty()) return name_;
  return session_.Command();
}

void View::SetBounds(const ui::Rect& r) {
  bounds_ = r;
  int width = std::max(r.W, 1), height = std::max(r.H, 1);
  {
    std::lock_guard lock(mu_);
    if (screen_.Width() == width && screen_.Height() == height) return;
    screen_.Resize(width, height);
  }
  // The child learns of the new size from the kernel; a child already gone cannot care.
  (void)session_.Resize(width, height);
}

void View::Draw(const ui::Painter& parent, const theme::Theme& theme) {
  ui::Painter p = parent.Sub(bounds_);
  const Style base = theme.Style("terminal.text");
  p.Clear(base);

  std::lock_guard lock(mu_);
  const int history = screen_.ScrollbackLen();
  for (int r = 0; r < bounds_.H; ++r) {
    int index = history + r - scrollOffset_;
    if (index < 0) continue;
    int screenRow = index - history;
    if (index >= history && screenRow >= screen_.Height()) break;
    const Line& line = index < history ? screen_.ScrollbackLine(index) : screen_.Row(screenRow);
    int n = std::min(line.Width(), bounds_.W);
    for (int c = 0; c < n; ++c) {
      Cell cell = line.At(c);
      // The right half of a wide character is drawn with its left half.
      if (cell.Continuation()) continue;
      // The child's default colours are the theme's.
      if (cell.style.fg.IsDefault()) cell.style.fg = base.fg;
      if (cell.style.bg.IsDefault()) cell.style.bg = base.bg;
      p.SetCell(c, r, cell.rune, cell.style);
      for (char32_t m : cell.MarkRunes()) {
        if (m != 0) p.Combine(c, r, m);
      }
    }
  }

  if (scrollOffset_ == 0 && screen_.CursorVisible() && focused_) {
    Cursor cursor = screen_.CursorPos();
    p.Restyle(cursor.Col, cursor.Row, theme.Style("terminal.cursor"));
    p.ShowCursor(cursor.Col, cursor.Row);
  }
}

void View::ScrollBy(int lines) {
  std::lock_guard lock(mu_);
  scrollOffset_ = std::clamp(scrollOffset_ + lines, 0, screen_.ScrollbackLen());
}

void View::ScrollToBottom() {
  std::lock_guard lock(mu_);
  scrollOffset_ = 0;
}

int View::ScrollOffset() const {
  std::lock_guard lock(mu_);
  return scrollOffset_;
}

bool View::HandleKey(const KeyEvent& key) {
  if (!focused_) return false;
  if ((key.Is(Key::PgUp) || key.Is(Key::PgDn)) && key.Has(ModShift)) {
    int page = std::max(bounds_.H - 1, 1);
    ScrollBy(key.Is(Key::PgUp) ? page : -page);
    return true;
  }
  if (Exited()) return false;
  bool applicationCursor;
  {
    std::lock_guard lock(mu_);
    applicationCursor = screen_.ApplicationCursor();
  }
  std::string bytes = Encode(key, applicationCursor);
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
