#pragma once
// Go to file: a prompt that lists the project's files and narrows the list as the user types
// (see FileFilter); Enter opens the file chosen. The project is walked off the loop, through
// the project's walker (so .gitignore is heeded), when the prompt is first shown; the files
// show as they are found, and a later prompt shows them at once while a new walk brings the
// list up to date.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/goto_file_filter.hpp"
#include "app/host.hpp"
#include "app/post_once.hpp"
#include "platform/context.hpp"
#include "ui/input_line.hpp"
#include "ui/label.hpp"
#include "ui/list_box.hpp"

namespace zg::app {

// The most files the prompt lists for a query: what a user reads, not what matched.
inline constexpr std::size_t goToFileShown = 100;

class GoToFile {
 public:
  explicit GoToFile(Host& host);
  ~GoToFile();
  GoToFile(const GoToFile&) = delete;
  GoToFile& operator=(const GoToFile&) = delete;

  void Show();
  // Whether a walk is under way (tests wait for it to end).
  bool Walking() const { return walking_; }

 private:
  void startWalk();
  // On the loop: what the walk found since last time.
  void takeFound();
  void refresh();

  Host& host_;
  FileFilter filter_;
  PostOnce found_;
  // Handed from the walk to the loop.
  std::mutex mu_;
  std::vector<std::string> batch_;
  bool batchDone_ = false;
  // The loop's.
  bool walking_ = false;
  bool replacing_ = false;  // the walk brings a whole new list rather than the first one
  std::vector<std::string> fresh_;
  std::weak_ptr<ui::Dialog> dialog_;
  std::shared_ptr<ui::InputLine> input_;
  std::shared_ptr<ui::ListBox> list_;
  std::shared_ptr<ui::Label> count_;
  std::vector<std::uint32_t> shown_;
  Context walkCtx_;
  std::jthread walker_;
};

}  // namespace zg::app
