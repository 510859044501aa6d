#pragma once
// The results window's content: the files a search found matches in, in the order they came,
// each a line of its own followed by a line per match ("path:line:col: text", the match
// marked). When replacing, each match shows its replacement and a check box, each file a check
// box for all of its matches, and a first line applies what is checked.
//
// It draws the rows on screen only, however many there are, and tells its owner what the user
// chose through its callbacks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/file_search.hpp"
#include "ui/widget.hpp"

namespace zg::app {

struct ResultFile {
  search::FileHits hits;
  std::vector<char> checked;  // per match, when replacing
  std::string note;           // shown after the file's name: what applying did with it
};

class ResultsView : public ui::FocusBox {
 public:
  explicit ResultsView(bool replacing) : replacing_(replacing) { rebuild(); }

  bool Replacing() const { return replacing_; }
  const std::vector<ResultFile>& Files() const { return files_; }
  std::vector<ResultFile>& Files() { return files_; }
  // Adds files at the end, all their matches checked.
  void Add(std::vector<search::FileHits> found);
  // Puts the files in the order of the walk, keeping the selected row on the same match.
  void Sort();
  // The rows changed from outside (notes, checks): draw them anew.
  void Changed() { rebuild(); }

  // The match on the selected row (file, match), or (-1, -1) on a file's row or the apply row.
  std::pair<int, int> SelectedHit() const;
  // Selects the match `step` matches after the selected row's (before it when negative), round
  // from the end to the start; false when there is none.
  bool StepHit(int step);
  int Selected() const { return selected_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The row's text as drawn, for tests and the title.
  std::string RowText(int row) const;

  // Enter or a click on the selected row: a match to open, or the apply row.
  std::function<void(int file, int hit)> OnOpen;
  std::function<void()> OnApply;

  void Draw(const ui::Painter& painter, const theme::Theme& theme) override;
  bool HandleKey(const KeyEvent& key) override;
  bool HandleMouse(const MouseEvent& event) override;

 private:
  struct row {
    int file;  // -1: the apply row
    int hit;   // -1: the file's own row
  };
  void rebuild();
  void select(int index);
  void choose();
  void toggle();

  bool replacing_;
  std::vector<ResultFile> files_;
  std::vector<row> rows_;
  int selected_ = 0;
  int top_ = 0;
  bool pressed_ = false;
};

}  // namespace zg::app
