#include "journal/keeper.hpp"

#include <unistd.h>

#include <chrono>

namespace zg::journal {

namespace {

std::int64_t wallClock() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Keeper::Keeper(workspace::Documents& documents, Writer& writer, std::string project)
    : documents_(documents), writer_(writer), project_(std::move(project)) {
  subscription_ = documents_.Subscribe([this](const workspace::Event& e) { follow(e); });
  for (const auto& d : documents_.All()) {
    if (d->Views() > 0) track(d);
  }
}

Keeper::~Keeper() {
  documents_.Unsubscribe(subscription_);
  for (auto& [doc, t] : tracked_) t.doc->Buffer().Unlisten(t.listener);
}

void Keeper::follow(const workspace::Event& e) {
  using workspace::EventKind;
  if (!e.Doc) return;
  if (e.Kind == EventKind::Opened) {
    track(e.Doc);
    return;
  }
  auto it = tracked_.find(e.Doc.get());
  if (it == tracked_.end()) return;
  tracked& t = it->second;
  switch (e.Kind) {
    case EventKind::Changed:
      if (t.reloading) {
        // Read again from the file: the text is the file's once more.
        t.reloading = false;
        end(t);
        restamp(t);
      } else {
        hand(t);
      }
      break;
    case EventKind::Saved:
      hand(t);
      end(t);
      restamp(t);
      // Renamed with its changes unsaved: kept on under the new name.
      if (t.doc->Modified()) begin(t);
      break;
    case EventKind::Closed:
      end(t);
      t.doc->Buffer().Unlisten(t.listener);
      tracked_.erase(it);
      break;
    default:
      break;
  }
}

void Keeper::track(const std::shared_ptr<workspace::Document>& doc) {
  if (tracked_.contains(doc.get())) return;
  tracked& t = tracked_[doc.get()];
  t.doc = doc;
  restamp(t);
  t.listener = doc->Buffer().Listen([this, &t](const buffer::Edit& e) { heard(t, e); });
  // Changed before it was shown: kept from now on.
  if (doc->Modified()) begin(t);
}

void Keeper::heard(tracked& t, const buffer::Edit& e) {
  if (e.Whole) {
    t.reloading = true;
    t.pending.clear();
    return;
  }
  if (!t.journal) begin(t);
  t.pending.push_back({e.From, e.To, e.Text()});
}

// Called before the change that starts the journal is made: the text is still the one the
// changes apply to.
void Keeper::begin(tracked& t) {
  const workspace::Document& d = *t.doc;
  Header h{d.Path(), project_, d.Untitled() ? FileStamp{} : t.stamp, wallClock(), ::getpid()};
  // Unmodified, the text is the file's as it was read or written: the writer copies the
  // file, and the loop copies nothing.
  Base base = !d.Modified() && !d.Untitled() ? Base(FileBase{d.Path(), t.stamp}) : Base(d.Buffer().Text());
  t.journal = writer_.Begin(h, std::move(base));
  t.pending.clear();
}

void Keeper::hand(tracked& t) {
  if (!t.journal || t.pending.empty()) return;
  const buffer::Buffer& b = t.doc->Buffer();
  writer_.Append(t.journal, Frame{wallClock(), std::move(t.pending), LineEnds{b.CRLF(), b.FinalNewline()}});
  t.pending.clear();
}

void Keeper::end(tracked& t) {
  if (t.journal) writer_.End(t.journal);
  t.journal = 0;
  t.pending.clear();
}

void Keeper::restamp(tracked& t) {
  if (!t.doc->Untitled()) t.stamp = StampOf(t.doc->Path());
}

void Keeper::Flush() {
  for (auto& [doc, t] : tracked_) hand(t);
}

std::string Keeper::FileOf(const workspace::Document& doc) const {
  auto it = tracked_.find(&doc);
  return it == tracked_.end() || !it->second.journal ? std::string() : writer_.FileOf(it->second.journal);
}

void Keeper::WantText(JournalId id) {
  for (auto& [doc, t] : tracked_) {
    if (t.journal != id) continue;
    // The text holds every change so far, those not handed over yet among them.
    t.pending.clear();
    writer_.Restart(id, t.doc->Buffer().Text());
    return;
  }
}

}  // namespace zg::journal
