/*
 * Remembers the places jumps left and moves the cursor back and forward among them. places_ runs
 * from oldest to newest and at_ is the current position in it, equal to the size when the cursor
 * is past the newest place. Remember cuts off what lay ahead and adds a place; Back and Forward
 * first update the current place, then try its neighbours through go. Listeners on the buffers
 * shift places as text is edited, and document events keep their paths current.
 */
#include "app/jump_history.hpp"

#include <algorithm>

#include "app/pane.hpp"
#include "editor/view.hpp"

namespace zg::app {

namespace {

// Where a place ends up after an edit: before the edit it stays, inside the replaced text it
// goes to the edit's start, after it it moves with the text.
buffer::Position shifted(buffer::Position p, const buffer::Edit& e) {
  // A whole replacement says nothing about single positions, so the place stays and go clamps it
  // later.
  if (e.Whole || !e.From.Before(p)) return p;
  if (p.Before(e.To)) return e.From;
  // If the text from 2:4 to 2:6 is replaced by text ending at 3:1, a place at 2:9 goes to 3:4.
  if (p.Line == e.To.Line) return {e.NewEnd.Line, e.NewEnd.Col + p.Col - e.To.Col};
  return {p.Line + e.NewEnd.Line - e.To.Line, p.Col};
}

}  // namespace

JumpHistory::JumpHistory(Host& host) : host_(host) {
  host_.documents().Subscribe([this](const workspace::Event& e) {
    if (!e.Doc) return;
    // Only the listener goes; the places stay, and go can open the file again by its path.
    if (e.Kind == workspace::EventKind::Closed) forget(*e.Doc);
    if (e.Kind == workspace::EventKind::Renamed || e.Kind == workspace::EventKind::Saved) {
      for (auto& p : places_) {
        if (p.doc.lock() == e.Doc) p.path = e.Doc->Path();
      }
    }
  });
}

JumpHistory::~JumpHistory() {
  // The listeners hold this object's address, so they may not outlive it in buffers that stay
  // open.
  for (auto& [id, listener] : listening_) {
    if (auto doc = listener.first.lock()) doc->Buffer().Unlisten(listener.second);
  }
}

std::optional<JumpHistory::place> JumpHistory::here() const {
  auto w = host_.desktop().Active();
  auto doc = host_.activeDocument();
  auto* v = host_.activeView();
  if (!w || !doc || !v) return std::nullopt;
  return place{doc, doc->Path(), v->Cursor(), w};
}

bool JumpHistory::same(const place& a, const place& b) const {
  auto da = a.doc.lock();
  // Columns don't count, only the line. Once a's document is gone the paths decide, and empty ones
  // never match.
  bool sameFile = da ? da == b.doc.lock() : !a.path.empty() && a.path == b.path;
  return sameFile && a.at.Line == b.at.Line;
}

void JumpHistory::Remember(const std::shared_ptr<workspace::Document>& doc, buffer::Position at) {
  if (!doc) return;
  std::weak_ptr<ui::Window> window;
  if (host_.activeDocument() == doc) window = host_.desktop().Active();
  // With five places and at_ at 2, places 2 to 4 go, the new one becomes number 2 and at_ 3.
  places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(std::min(at_, places_.size())), places_.end());
  push({doc, doc->Path(), at, window});
  at_ = places_.size();
}

void JumpHistory::RememberCursor() {
  if (auto p = here()) Remember(p->doc.lock(), p->at);
}

void JumpHistory::push(place p) {
  if (!places_.empty() && same(places_.back(), p)) {
    places_.back() = std::move(p);
  } else {
    places_.push_back(std::move(p));
    if (places_.size() > maxJumps) places_.erase(places_.begin());
  }
  if (auto doc = places_.back().doc.lock()) follow(doc);
}

void JumpHistory::Back() {
  if (auto now = here()) {
    if (at_ < places_.size()) {
      keep(at_, std::move(*now));
    } else {
      // Past the newest place: where the cursor is becomes the place Forward comes back to.
      push(std::move(*now));
      at_ = places_.size() - 1;
    }
  }
  at_ = std::min(at_, places_.size());
  while (at_ > 0) {
    if (go(places_[--at_])) return;
    places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(at_));
  }
  host_.Message("No earlier place to go back to");
}

void JumpHistory::Forward() {
  if (auto now = here(); now && at_ < places_.size()) keep(at_, std::move(*now));
  while (at_ + 1 < places_.size()) {
    if (go(places_[++at_])) return;
    // Stepping back after the erase makes the next round try the place that slid into the gap.
    places_.erase(places_.begin() + static_cast<std::ptrdiff_t>(at_--));
  }
  host_.Message("No later place to go forward to");
}

void JumpHistory::keep(std::size_t i, place p) {
  // Only a move within the place's document; a window that came to the front some other way
  // (another one closed) leaves the place as it was.
  auto doc = p.doc.lock();
  if (!doc || doc != places_[i].doc.lock()) return;
  places_[i] = std::move(p);
  follow(doc);
}

// Prefers the window the place was left in, if it is still on the desktop, and otherwise opens the
// file. False means the place can't be reached, and the caller drops it; true ends the caller's
// search.
bool JumpHistory::go(place& p) {
  editor::View* view = nullptr;
  auto window = p.window.lock();
  auto windows = host_.desktop().Windows();
  if (window && std::find(windows.begin(), windows.end(), window) != windows.end()) {
    if (auto* pane = host_.paneOf(*window)) view = pane->Editor();
    if (view) host_.desktop().Focus(window);
  }
  if (!view && !p.path.empty()) {
    view = host_.Open(p.path, Host::OpenedBy::Navigation);
    // Not opened: the user was told why, or a large file is still being read.
    if (!view) return true;
    p.window = host_.desktop().Active();
    if (auto doc = host_.activeDocument()) {
      p.doc = doc;
      follow(doc);
    }
  }
  if (!view) return false;
  buffer::Buffer& buf = view->Buffer();
  buf.SetCursor(buf.Clamp(p.at));
  buf.ClearSelection();
  view->EnsureCursorVisible();
  return true;
}

void JumpHistory::follow(const std::shared_ptr<workspace::Document>& doc) {
  // Several places can share a document; a second listener would shift each of them twice for one
  // edit.
  if (listening_.contains(doc->Id())) return;
  const workspace::Document* d = doc.get();
  auto id = doc->Buffer().Listen([this, d](const buffer::Edit& edit) { move(*d, edit); });
  listening_[doc->Id()] = {doc, id};
}

void JumpHistory::move(const workspace::Document& doc, const buffer::Edit& edit) {
  for (auto& p : places_) {
    if (p.doc.lock().get() == &doc) p.at = shifted(p.at, edit);
  }
}

void JumpHistory::forget(workspace::Document& doc) {
  auto it = listening_.find(doc.Id());
  if (it == listening_.end()) return;
  doc.Buffer().Unlisten(it->second.second);
  listening_.erase(it);
}

}  // namespace zg::app
