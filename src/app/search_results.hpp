#pragma once
// Finding and replacing in the project's files: the find-in-files dialog, the search on worker
// threads, and the results window it streams into (a window of the desktop, one at a time,
// reused by the next search). Its title counts what was found and says "searching…" until the
// search is done; Esc in it or closing it stops the search. Choosing a match opens its file
// there; when replacing, Apply makes the checked replacements through the workspace's edits.

#include <memory>
#include <string>

#include "app/host.hpp"
#include "app/pane.hpp"
#include "app/search_places.hpp"
#include "app/search_results_view.hpp"
#include "search/file_search.hpp"
#include "ui/files_dialog.hpp"

namespace zg::app {

class ResultsPane : public Pane, public PlaceList, public std::enable_shared_from_this<ResultsPane> {
 public:
  // Starts the search; call Start once the pane is shared.
  ResultsPane(Host& host, std::shared_ptr<ResultsView> view, search::FileQuery query);
  void Start(std::unordered_map<std::string, search::Unsaved> unsaved);

  std::string Title() const override;
  void Close() override;
  bool TakesKey(const KeyEvent& key) const override;
  bool HandleKey(const KeyEvent& key) override;
  bool Step(int step) override;

  bool Searching() const { return search_ && !done_; }
  ResultsView& View() { return *view_; }

 private:
  // Takes what the workers found (on the loop).
  void pull();
  void open(int file, int hit);
  void apply();
  void applyChecked();
  // Whether the file changed since it was searched: its document's text, or the file on disk.
  bool changedSince(const search::FileHits& hits) const;

  Host& host_;
  std::shared_ptr<ResultsView> view_;
  search::FileQuery query_;
  std::unique_ptr<search::FileSearch> search_;
  search::Progress counts_;
  bool done_ = false;
};

class SearchResults {
 public:
  SearchResults(Host& host, Places& places) : host_(host), places_(places) {}

  // Search ▸ Find in files… (replace: Replace in files…): the dialog, then the search.
  void FindInFiles(bool replace);
  // Searches the project as the dialog's fields say, into the results window; a pattern that
  // does not compile is reported instead.
  void Start(const ui::FilesDialog::Fields& fields, bool replacing);
  // The results window's pane, if it is open.
  std::shared_ptr<ResultsPane> Pane() const { return pane_.lock(); }

 private:
  Host& host_;
  Places& places_;
  ui::FilesDialog::Fields last_;
  std::weak_ptr<ResultsPane> pane_;
};

}  // namespace zg::app
