#pragma once
// Documents: the registry of the documents being edited. A file has one document however it
// is named (paths meet after their links are resolved); windows open documents through it and
// give them back when they close, and a document goes when the last window on it closes.
//
// The registry announces what happens to documents (see events.hpp) to the listeners that
// subscribe; everything that must follow a change of text, a save or a close subscribes here
// instead of being called by the commands that did it.
//
// It also reads and writes files for those who want "the text of this file" whether or not it
// is open (agents, searches, edits across files): an open document's text is its unsaved text.
//
// Used on the loop thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "workspace/document.hpp"
#include "workspace/events.hpp"

namespace zg::workspace {

class Documents {
 public:
  Documents() = default;
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;
  ~Documents();

  // The open document of the file at path, or null.
  std::shared_ptr<Document> Find(const std::string& path) const;
  // The open document of the file, or the file read into a new one ("buffer: open …" when it
  // cannot be read). A file that does not exist gives an empty document with that path.
  Result<std::shared_ptr<Document>> Open(const std::string& path);
  // A new document holding buf: untitled when buf has no path.
  std::shared_ptr<Document> Adopt(buffer::Buffer buf);
  std::vector<std::shared_ptr<Document>> All() const;

  // Windows take a document when they show it and give it back when they close; the last
  // one's going closes the document (announced Closed, and it leaves the registry). The first
  // Attach announces Opened.
  void Attach(const std::shared_ptr<Document>& doc);
  void Detach(const std::shared_ptr<Document>& doc);

  // The document was written to path (which may be a new name): its identity follows, and
  // Saved (and Renamed, when the name changed) is announced.
  void Saved(const std::shared_ptr<Document>& doc, const std::string& previousPath, bool created);
  // A project file was read again.
  void ProjectFileChanged(ProjectFile file);

  // Announces Changed once for each document whose text changed since the last call.
  void AnnounceChanges();

  std::uint64_t Subscribe(EventListener listener);
  void Unsubscribe(std::uint64_t id);

  // ---- Files whether open or not ----

  // The text of the file: an open document's unsaved text (as valid UTF-8), else the file's.
  Result<std::string> ReadText(const std::string& path) const;
  // Replaces the text of the file: an open document's as one undoable change (left unsaved,
  // for the user to look at and save), else the file on disk, written atomically and keeping
  // its owner, mode and links.
  Result<void> WriteText(const std::string& path, const std::string& text);

 private:
  void announce(const Event& event);
  void forget(const std::shared_ptr<Document>& doc);

  std::uint64_t nextId_ = 1;
  std::vector<std::shared_ptr<Document>> docs_;
  std::vector<std::pair<std::uint64_t, EventListener>> listeners_;
  std::uint64_t nextListener_ = 1;
};

}  // namespace zg::workspace
