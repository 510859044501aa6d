#pragma once
// The file dialog: a name field over a browsable list of the directory shown ("../", then the
// subdirectories, then the files; hidden names left out), with OK and Cancel.

#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.hpp"
#include "ui/input_line.hpp"
#include "ui/list_box.hpp"

namespace zg::ui {

inline constexpr int fileDialogWidth = 56;
inline constexpr int fileDialogHeight = 18;
inline constexpr std::string_view parentEntry = "../";

class FileDialog : public Dialog {
 public:
  explicit FileDialog(std::string title) : Dialog(title), title_(std::move(title)) {}

  const std::shared_ptr<InputLine>& Name() const { return name_; }
  const std::shared_ptr<ListBox>& List() const { return list_; }
  // The directory shown, a clean absolute path.
  const std::string& Directory() const { return directory_; }
  const std::vector<std::string>& Entries() const { return entries_; }
  // The name field made into a path: trimmed, and joined to the directory unless absolute;
  // empty when the field is.
  std::string Path() const;

 private:
  friend std::shared_ptr<FileDialog> NewFileDialog(std::string title, const std::string& start,
                                                   const Rect& screen);
  void readDirectory();
  void enter(const std::string& directory);
  void choose();
  void confirm();

  std::string title_;
  std::shared_ptr<InputLine> name_;
  std::shared_ptr<ListBox> list_;
  std::string directory_;
  std::vector<std::string> entries_;
};

// A file dialog centred in the screen, showing the start path's directory (the path itself
// when it is a directory) with the rest of the path in the name field.
std::shared_ptr<FileDialog> NewFileDialog(std::string title, const std::string& start,
                                          const Rect& screen);

}  // namespace zg::ui
