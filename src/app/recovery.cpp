#include "app/recovery.hpp"

#include <ctime>

#include <fmt/format.h>

#include "editor/view.hpp"
#include "journal/store.hpp"
#include "platform/files.hpp"
#include "ui/draw.hpp"
#include "ui/message_layout.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

// Rows a question takes besides its text: the frame, the gaps and the row of buttons.
constexpr int questionChrome = 7;
constexpr int buttonGap = 2;

std::string localTime(std::int64_t ns) {
  std::time_t seconds = static_cast<std::time_t>(ns / 1'000'000'000);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The .save files a hang-up wrote for the file: name.save, then name.save.1 and on when the
// earlier names were taken.
std::vector<std::string> hangUpSaves(const std::string& file) {
  std::vector<std::string> found;
  std::string base = file + ".save";
  if (!IsRegularFile(base)) return found;
  found.push_back(base);
  for (int n = 1; IsRegularFile(fmt::format("{}.{}", base, n)); ++n) found.push_back(fmt::format("{}.{}", base, n));
  return found;
}

}  // namespace

Recovery::Recovery(Host& host, journal::Writer& writer)
    : host_(host), writer_(writer), keeper_(host.documents(), writer, host.projectDir()), journalDir_(writer.Dir()) {
  subscription_ = host_.documents().Subscribe([this](const workspace::Event& e) { follow(e); });
}

Recovery::~Recovery() { host_.documents().Unsubscribe(subscription_); }

void Recovery::follow(const workspace::Event& e) {
  if (e.Kind != workspace::EventKind::Opened || !e.Doc || e.Doc->Untitled()) return;
  offerFor(*e.Doc);
  askNext();
}

void Recovery::offerFor(const workspace::Document& doc) {
  std::vector<kept> found;
  if (writer_.Enabled()) {
    for (auto& o : journal::FindOrphansOf(journalDir_, doc.Path())) {
      kept k{doc.Path(), std::move(o.Text), journal::LastWritten(o.Contents), {}};
      k.sources.emplace_back(o.Claim.Path(), std::move(o.Claim));
      found.push_back(std::move(k));
    }
  }
  // A hang-up saves beside the file under the name it was opened with.
  std::set<std::string> names = {AbsolutePath(doc.Buffer().Path()), doc.Path()};
  for (const auto& name : names) {
    for (const auto& save : hangUpSaves(name)) {
      auto text = ReadFile(save);
      if (!text) continue;
      kept k{doc.Path(), std::move(*text), StampOf(save).modTimeNs, {}};
      k.sources.emplace_back(save, std::nullopt);
      found.push_back(std::move(k));
    }
  }
  // The text is copied only when there is something to hold it against.
  if (found.empty()) return;
  std::string current = doc.Buffer().Text();
  for (auto& k : found) consider(std::move(k), current);
}

void Recovery::OfferLeftOver() {
  const std::string root = CanonicalPath(host_.projectDir());
  if (writer_.Enabled()) {
    auto ours = [&](const journal::Header& h) { return CanonicalPath(h.Project) == root; };
    for (auto& o : journal::FindOrphans(journalDir_, ours)) {
      std::string path = o.Contents.Header.Path, current;
      if (auto doc = host_.documents().Find(path)) {
        current = doc->Buffer().Text();
      } else if (!path.empty()) {
        current = ReadFile(path).value_or("");
      }
      kept k{path, std::move(o.Text), journal::LastWritten(o.Contents), {}};
      k.sources.emplace_back(o.Claim.Path(), std::move(o.Claim));
      consider(std::move(k), current);
    }
  }
  for (const auto& save : hangUpSaves(JoinPath(host_.projectDir(), host_.profile().Slug + "-untitled"))) {
    auto text = ReadFile(save);
    if (!text) continue;
    kept k{"", std::move(*text), StampOf(save).modTimeNs, {}};
    k.sources.emplace_back(save, std::nullopt);
    consider(std::move(k), "");
  }
  askNext();
}

void Recovery::consider(kept k, const std::string& current) {
  const std::string& source = k.sources.front().first;
  if (!asked_.insert(source).second) return;
  if (k.text == current) {
    removeSources(k);
    return;
  }
  for (auto& w : waiting_) {
    if (w.path != k.path || w.text != k.text) continue;
    w.when = std::max(w.when, k.when);
    for (auto& s : k.sources) w.sources.push_back(std::move(s));
    return;
  }
  waiting_.push_back(std::move(k));
}

std::string Recovery::nameOf(const kept& k) const {
  return k.path.empty() ? std::string("Untitled") : host_.shortPath(k.path);
}

void Recovery::askNext() {
  if (asking_ || waiting_.empty()) return;
  asking_ = true;
  auto k = std::make_shared<kept>(std::move(waiting_.front()));
  waiting_.pop_front();
  auto choice = std::make_shared<Choice>(Choice::Recover);

  const ui::Rect screen = host_.screenRect();
  ui::MessageLayout layout = ui::LayOutMessage(
      fmt::format("Unsaved changes to {} from {} were kept. Recover them?", nameOf(*k), localTime(k->when)),
      questionChrome, screen);
  auto dialog = ui::Dialog::NewDialog("Recover");
  ui::layoutCentred(*dialog, layout.width, layout.height, screen);
  const int width = layout.width, row = layout.rows + 4;
  ui::AddMessage(*dialog, std::move(layout));
  // Show puts the kept text beside the file: an untitled text has none.
  std::vector<std::pair<std::string, Choice>> buttons = {{"~R~ecover", Choice::Recover}};
  if (!k->path.empty()) buttons.push_back({"~S~how", Choice::Show});
  buttons.push_back({"~D~iscard", Choice::Discard});
  int total = -buttonGap;
  for (const auto& [label, c] : buttons) total += ui::ButtonWidth(label) + buttonGap;
  int x = (width - total) / 2;
  for (const auto& [label, c] : buttons) {
    ui::addButton(*dialog, label, x, row, c == Choice::Recover,
                  [choice, c = c, close = dialog->Closer(ui::ResultOK)] {
                    *choice = c;
                    close();
                  });
    x += ui::ButtonWidth(label) + buttonGap;
  }
  host_.pushModal(dialog, [this, k, choice](ui::Result r) {
    // Esc leaves it where it is, for another session; the claim goes with k.
    if (r == ui::ResultOK) act(*k, *choice);
    asking_ = false;
    askNext();
  });
}

void Recovery::act(kept& k, Choice choice) {
  const std::string name = nameOf(k);
  if (choice == Choice::Discard) {
    removeSources(k);
    host_.Message("Discarded the kept changes to " + name);
    return;
  }
  // The kept text in a window of its own: untitled, and so kept in a journal of its own.
  auto openKept = [&] {
    buffer::Buffer b;
    b.SetText(k.text);
    return host_.openDocument(host_.documents().Adopt(std::move(b)));
  };
  if (k.path.empty()) {
    openKept();
  } else {
    editor::View* view = host_.Open(k.path);
    if (!view) return;  // told why; the kept text stays for another time
    auto fileWindow = host_.desktop().Active();
    if (choice == Choice::Recover) {
      buffer::Buffer& b = view->Buffer();
      buffer::Position at = b.Cursor();
      b.SetText(k.text);
      b.SetCursor(at);
    } else {
      auto keptWindow = openKept();
      ui::Rect d = host_.desktopRect();
      int half = d.W / 2;
      fileWindow->SetBounds({d.X, d.Y, half, d.H});
      keptWindow->SetBounds({d.X + half, d.Y, d.W - half, d.H});
      host_.Message(fmt::format("The kept changes to {} are in window {}, beside the file", name,
                                keptWindow->Number()));
    }
  }
  // The text is in a journal of its own before the files that kept it go.
  keeper_.Flush();
  removeSources(k);
  if (choice == Choice::Recover) host_.Message("Recovered the unsaved changes to " + name);
}

void Recovery::removeSources(kept& k) {
  for (auto& [file, claim] : k.sources) writer_.Remove(file, std::move(claim));
  k.sources.clear();
}

}  // namespace zg::app
