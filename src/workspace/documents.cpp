/*
 * Keeps the open documents in one list, counts the views on each, and tells subscribers what
 * happens to them. Open looks in the list before it reads a file, and hands a new buffer to Adopt,
 * which hooks a listener onto it. That listener only sets a flag, which AnnounceChanges later
 * turns into one event per document. ReadText and WriteText go through Find too, so an open
 * document stands in for its file.
 */
#include "workspace/documents.hpp"

#include <algorithm>

#include "platform/files.hpp"

namespace zg::workspace {

Documents::~Documents() {
  // The listener holds a bare pointer to its document, and the buffer is shared, so it could
  // outlive that document.
  for (const auto& d : docs_) d->Buffer().Unlisten(d->listener_);
}

std::shared_ptr<Document> Documents::Find(const std::string& path) const {
  // Untitled documents have an empty path_; an empty path must not find one of them.
  if (path.empty()) return nullptr;
  std::string wanted = CanonicalPath(path);
  for (const auto& d : docs_) {
    if (d->path_ == wanted) return d;
  }
  return nullptr;
}

Result<std::shared_ptr<Document>> Documents::Open(const std::string& path) {
  if (auto found = Find(path)) return found;
  auto opened = buffer::Buffer::Open(path);
  if (!opened) return Fail(opened.error());
  return Adopt(std::move(*opened));
}

std::shared_ptr<Document> Documents::Adopt(buffer::Buffer buf) {
  auto doc = std::make_shared<Document>(nextId_++, std::make_shared<buffer::Buffer>(std::move(buf)));
  if (!doc->Buffer().Path().empty()) doc->path_ = CanonicalPath(doc->Buffer().Path());
  // Edits only mark the document: the announcement comes once, from AnnounceChanges.
  Document* raw = doc.get();
  // Capturing a shared pointer would make a cycle, document to buffer to listener and back, and
  // the document would never be freed.
  doc->listener_ = doc->Buffer().Listen([raw](const buffer::Edit&) { raw->changed_ = true; });
  docs_.push_back(doc);
  return doc;
}

std::vector<std::shared_ptr<Document>> Documents::All() const { return docs_; }

void Documents::Attach(const std::shared_ptr<Document>& doc) {
  if (doc->views_++ == 0) announce({EventKind::Opened, doc});
}

void Documents::Detach(const std::shared_ptr<Document>& doc) {
  // With two views the first call leaves 1 and returns, the second reaches 0 and closes; a call at
  // 0 does nothing.
  if (doc->views_ == 0 || --doc->views_ > 0) return;
  // Forgotten first, so a listener that hears Closed no longer finds the document.
  forget(doc);
  announce({EventKind::Closed, doc});
}

void Documents::forget(const std::shared_ptr<Document>& doc) {
  doc->Buffer().Unlisten(doc->listener_);
  doc->listener_ = 0;
  std::erase(docs_, doc);
}

void Documents::Saved(const std::shared_ptr<Document>& doc, const std::string& previousPath, bool created) {
  // A save announces the text it wrote: changes not yet announced come first.
  AnnounceChanges();
  std::string before = doc->path_;
  doc->path_ = CanonicalPath(doc->Buffer().Path());
  // Canonical paths are compared, so saving through another name of the same file is no rename.
  if (before != doc->path_) announce({EventKind::Renamed, doc, previousPath});
  announce({EventKind::Saved, doc, previousPath, created});
}

void Documents::ProjectFileChanged(ProjectFile file) {
  Event e{EventKind::ProjectFileChanged, nullptr};
  e.File = file;
  announce(e);
}

void Documents::AnnounceChanges() {
  // A listener may open or close documents: walk a copy.
  auto docs = docs_;
  for (const auto& d : docs) {
    if (!d->changed_) continue;
    // Cleared before the event goes out: an edit made by a listener marks the document again for
    // the next call.
    d->changed_ = false;
    announce({EventKind::Changed, d});
  }
}

std::uint64_t Documents::Subscribe(EventListener listener) {
  std::uint64_t id = nextListener_++;
  listeners_.push_back({id, std::move(listener)});
  return id;
}

void Documents::Unsubscribe(std::uint64_t id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Documents::announce(const Event& event) {
  // Subscribing or leaving while an event is told takes effect from the next one.
  auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) listener(event);
}

Result<std::string> Documents::ReadText(const std::string& path) const {
  if (auto doc = Find(path)) return doc->Buffer().ValidText();
  return zg::ReadFile(path);
}

Result<void> Documents::WriteText(const std::string& path, const std::string& text) {
  if (auto doc = Find(path)) {
    doc->Buffer().SetText(text);
    return {};
  }
  return WriteFileAtomic(path, text);
}

}  // namespace zg::workspace
