#pragma once
// Edits as values: changes to the text of files, and files created, renamed and deleted, as
// the language server protocol describes them. Applying them is the one way that renames, code
// actions, replacing across files and the like change text: an open document takes its edits
// as one undo step (and is left unsaved), a file that is not open is changed on disk, written
// atomically and keeping its owner, mode and links, without opening a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "buffer/position.hpp"
#include "platform/error.hpp"

namespace zg::workspace {

class Documents;

// How the columns of an edit's positions count: runes (the buffer's columns) or UTF-16 units
// (the language server protocol's).
enum class Columns { Runes, UTF16 };

struct TextEdit {
  buffer::Range Range;
  std::string NewText;
};

// Edits of one file; ranges refer to the text before any of them and must not overlap.
struct FileEdit {
  std::string Path;
  std::vector<TextEdit> Edits;
};

struct CreateFile {
  std::string Path;
  bool Overwrite = false, IgnoreIfExists = false;
};
struct RenameFile {
  std::string From, To;
  bool Overwrite = false, IgnoreIfExists = false;
};
struct DeleteFile {
  std::string Path;
  bool Recursive = false, IgnoreIfNotExists = false;
};

using Change = std::variant<FileEdit, CreateFile, RenameFile, DeleteFile>;

struct WorkspaceEdit {
  std::vector<Change> Changes;  // applied in order
  Columns Units = Columns::Runes;
};

struct Applied {
  int Files = 0;  // files whose text changed
  int Edits = 0;  // text edits made
};

// Applies the edit. Everything is checked first — files readable, ranges inside their text and
// not overlapping, file operations possible — and nothing is changed when a check fails: the
// error says which file and why. Then open documents change in memory and other files on disk.
Result<Applied> Apply(Documents& documents, const WorkspaceEdit& edit);

}  // namespace zg::workspace
