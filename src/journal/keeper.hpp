#pragma once
// Keeper: keeps a journal of every modified document of the workspace, on the loop's side.
// It hears each change of a document's text from the buffer (before it is made, so nothing
// is copied but the new text) and hands the turn's changes to the writer when the workspace
// announces that the document changed; the writer does the rest off the loop.
//
// A journal begins with the first change to a document that had none: from the file itself
// when the text was the file's (the writer reads it), else from the text as it was. It ends
// when the text is saved, when the document is closed (its changes given up on purpose) and
// when the file is read again. A document renamed while modified starts a new journal under
// its new name. The editor going away without closing its documents (a hang-up, a kill)
// leaves the journals for the next one to offer.
//
// Used on the loop thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "journal/writer.hpp"
#include "workspace/documents.hpp"

namespace zg::journal {

class Keeper {
 public:
  Keeper(workspace::Documents& documents, Writer& writer, std::string project);
  ~Keeper();
  Keeper(const Keeper&) = delete;
  Keeper& operator=(const Keeper&) = delete;

  // Hands the changes not handed over yet to the writer now.
  void Flush();
  // The journal file of a document; empty when it has none.
  std::string FileOf(const workspace::Document& doc) const;
  // The writer could not read the file a journal begins with (its OnTextWanted): the journal
  // starts over from the document's text.
  void WantText(JournalId id);

 private:
  struct tracked {
    std::shared_ptr<workspace::Document> doc;
    std::uint64_t listener = 0;
    JournalId journal = 0;  // 0: none
    FileStamp stamp;        // the file when the text was last its own
    std::vector<Change> pending;
    bool reloading = false;
  };

  void follow(const workspace::Event& e);
  void track(const std::shared_ptr<workspace::Document>& doc);
  void heard(tracked& t, const buffer::Edit& e);
  void begin(tracked& t);
  void hand(tracked& t);
  void end(tracked& t);
  void restamp(tracked& t);

  workspace::Documents& documents_;
  Writer& writer_;
  std::string project_;
  std::uint64_t subscription_ = 0;
  std::map<const workspace::Document*, tracked> tracked_;
};

}  // namespace zg::journal
