#pragma once
// Document: one text being edited, whether or not a window shows it — its buffer, its identity
// (the canonical path of its file, or a number for an untitled text), whether it is read-only,
// and the marks of what the language server last said of it. Windows show documents; the
// document does not know them, only how many there are.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "buffer/buffer.hpp"
#include "lsp/protocol.hpp"

namespace zg::workspace {

// Why a document opens read-only.
enum class ReadOnlyReason { None, OutsideProject, NotWritable };

class Document {
 public:
  Document(std::uint64_t id, std::shared_ptr<buffer::Buffer> buffer);

  std::uint64_t Id() const { return id_; }
  buffer::Buffer& Buffer() { return *buffer_; }
  const buffer::Buffer& Buffer() const { return *buffer_; }
  const std::shared_ptr<buffer::Buffer>& SharedBuffer() const { return buffer_; }
  // The canonical path of the file: links resolved, so every way of naming a file meets the
  // same document. Empty for an untitled text.
  const std::string& Path() const { return path_; }
  bool Untitled() const { return path_.empty(); }
  // What an untitled document is called in its windows' titles; empty for "Untitled".
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Increases with every change of the text (the buffer's revision).
  std::uint64_t Version() const { return buffer_->Revision(); }
  bool Modified() const { return buffer_->Modified(); }

  bool ReadOnly() const { return readOnly_ != ReadOnlyReason::None; }
  ReadOnlyReason WhyReadOnly() const { return readOnly_; }
  void SetReadOnly(ReadOnlyReason why) { readOnly_ = why; }
  // True the first time only: the user is told once that a document is read-only.
  bool FirstReadOnlyWarning() { return !std::exchange(warnedReadOnly_, true); }

  // How many windows show it.
  int Views() const { return views_; }

  // What the language server last said of the file, and the session's count of diagnostics
  // lists when it was taken, so a reader can tell whether it is up to date.
  const std::vector<lsp::Diagnostic>& Diagnostics() const { return diagnostics_; }
  std::uint64_t DiagnosticsRevision() const { return diagnosticsRevision_; }
  void SetDiagnostics(std::vector<lsp::Diagnostic> diagnostics, std::uint64_t revision) {
    diagnostics_ = std::move(diagnostics);
    diagnosticsRevision_ = revision;
  }

 private:
  friend class Documents;

  std::uint64_t id_;
  std::shared_ptr<buffer::Buffer> buffer_;
  std::string path_;
  std::string name_;
  ReadOnlyReason readOnly_ = ReadOnlyReason::None;
  bool warnedReadOnly_ = false;
  int views_ = 0;
  std::vector<lsp::Diagnostic> diagnostics_;
  std::uint64_t diagnosticsRevision_ = ~std::uint64_t{0};
  bool changed_ = false;       // changed since the last announcement
  std::uint64_t listener_ = 0; // the registry's listener on the buffer
};

}  // namespace zg::workspace
