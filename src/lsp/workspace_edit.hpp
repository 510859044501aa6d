#pragma once
// Edits a server asks for (a rename, a code action, "workspace/applyEdit"), decoded into plain
// values in the order the server gave them. Text edits of one document all refer to the text
// as it was before any of them; a file operation comes between the document edits around it.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lsp/protocol.hpp"

namespace zg::lsp {

struct TextEdit {
  lsp::Range Range;  // UTF-16 columns
  std::string NewText;
  bool operator==(const TextEdit&) const = default;
};

// Edits of one document; a version, when given, is the one they were made for, and they apply
// only to that version.
struct DocumentEdit {
  std::string URI;
  std::optional<int> Version;
  std::vector<TextEdit> Edits;
  bool operator==(const DocumentEdit&) const = default;
};

struct CreateFile {
  std::string URI;
  bool Overwrite = false, IgnoreIfExists = false;
  bool operator==(const CreateFile&) const = default;
};

struct RenameFile {
  std::string OldURI, NewURI;
  bool Overwrite = false, IgnoreIfExists = false;
  bool operator==(const RenameFile&) const = default;
};

struct DeleteFile {
  std::string URI;
  bool Recursive = false, IgnoreIfNotExists = false;
  bool operator==(const DeleteFile&) const = default;
};

using DocumentChange = std::variant<DocumentEdit, CreateFile, RenameFile, DeleteFile>;

struct WorkspaceEdit {
  std::vector<DocumentChange> Changes;
  bool operator==(const WorkspaceEdit&) const = default;
};

// "documentChanges" when present (edits with versions, file operations), else "changes" (a
// map from URI to edits, in URI order). Throws DecodeError on a malformed edit.
void from_json(const Json& j, TextEdit& out);
void from_json(const Json& j, WorkspaceEdit& out);

}  // namespace zg::lsp
