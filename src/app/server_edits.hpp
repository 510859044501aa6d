#pragma once
// The edits a language server asks for (a rename, a code action, its own "workspace/applyEdit",
// formatting) as the workspace's edits, and the lines that preview them.
//
// An edit made for a version of a document is applied only to that version: the check says
// whether the editor's text of the document is still the one the server saw.

#include <functional>
#include <string>
#include <vector>

#include "lsp/workspace_edit.hpp"
#include "platform/error.hpp"
#include "workspace/documents.hpp"
#include "workspace/workspace_edit.hpp"

namespace zg::app {

// Fine, or why the edits made for this version of the file at path cannot be applied.
using VersionCheck = std::function<Result<void>(const std::string& path, int version)>;

// The server's edit with its URIs as paths and its columns in UTF-16 units; the first edit of
// a version that fails the check refuses the whole.
Result<workspace::WorkspaceEdit> FromServer(const lsp::WorkspaceEdit& edit, const VersionCheck& check);
// The text edits of one document.
workspace::WorkspaceEdit FromServer(const std::string& path, const std::vector<lsp::TextEdit>& edits);

// One line per changed line and per file operation, in the edit's order: "name:line  old → new"
// (the line as it is and as it will be, trimmed), "Create name", "Rename old → new",
// "Delete name". Texts come from the documents, open or not.
std::vector<std::string> PreviewLines(const workspace::WorkspaceEdit& edit, const workspace::Documents& documents);
// The number of text edits.
int EditCount(const workspace::WorkspaceEdit& edit);

}  // namespace zg::app
