/*
 * Turns a language server's workspace edit into the workspace's own list of changes, and describes
 * such a list as text. Conversion keeps the server's order, so a rename between two text edits
 * stays between them. URIs become paths, while lines and columns are copied as they come, which is
 * why the result is marked UTF-16. The preview reads each edited file's text, groups the edits by
 * starting line and replays them on a decoded copy, so no document changes.
 */
#include "app/server_edits.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "lsp/columns.hpp"
#include "lsp/uri.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

namespace {

buffer::Range rangeOf(const lsp::Range& r) {
  return {{r.Start.Line, r.Start.Character}, {r.End.Line, r.End.Character}};
}

workspace::FileEdit fileEdit(const std::string& path, const std::vector<lsp::TextEdit>& edits) {
  workspace::FileEdit fe{path, {}};
  fe.Edits.reserve(edits.size());
  for (const auto& e : edits) fe.Edits.push_back({rangeOf(e.Range), e.NewText});
  return fe;
}

// Text that ends in a newline yields one more, empty line, and empty text yields a single empty
// line: "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    auto nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string trimmed(std::u32string_view text) { return std::string(unicode::TrimSpace(unicode::Encode(text))); }

// The changed lines of one file: each line an edit starts on, as it is and as it will be.
// An edit that runs past its line shows the first line of its text and an ellipsis.
void previewFile(const workspace::FileEdit& fe, const std::vector<std::string>& lines, std::vector<std::string>& out) {
  // The map puts the preview in line order whatever order the edits came in. Its pointers refer
  // into fe.Edits, which must stay unchanged meanwhile.
  std::map<int, std::vector<const workspace::TextEdit*>> byLine;
  for (const auto& e : fe.Edits) byLine[e.Range.Start.Line].push_back(&e);
  const std::string name = BaseName(fe.Path);
  for (auto& [line, edits] : byLine) {
    // A line the text lacks previews as empty, which also covers a file whose text could not be
    // read.
    std::string text = line >= 0 && line < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line)] : "";
    std::u32string old = unicode::Decode(text);
    std::stable_sort(edits.begin(), edits.end(), [](const auto* a, const auto* b) {
      return b->Range.Start.Col < a->Range.Start.Col;  // from the end, so earlier columns hold
    });
    std::u32string now = old;
    bool more = false;
    for (const auto* e : edits) {
      // Columns are looked up in the original text, not in the partly edited one. That works
      // because edits go in from the right: with edits at 9 and 17, replacing at 17 first leaves 9
      // where it was.
      auto from = static_cast<std::size_t>(std::min<int>(lsp::UTF16ToRune(text, e->Range.Start.Col), static_cast<int>(old.size())));
      std::u32string inserted = unicode::Decode(e->NewText);
      std::size_t to = now.size();
      if (e->Range.End.Line == line) {
        to = static_cast<std::size_t>(std::min<int>(lsp::UTF16ToRune(text, e->Range.End.Col), static_cast<int>(old.size())));
      } else {
        more = true;
      }
      if (auto nl = inserted.find(U'\n'); nl != std::u32string::npos) {
        inserted.resize(nl);
        more = true;
      }
      // An end before the start would make the unsigned length below wrap around, so such a range
      // becomes a plain insertion.
      to = std::max(to, from);
      now.replace(from, std::min(to, now.size()) - from, inserted);
    }
    // Trimming waits until here because the columns count the indentation too.
    out.push_back(fmt::format("{}:{}  {} → {}{}", name, line + 1, trimmed(old), trimmed(now), more ? " …" : ""));
  }
}

}  // namespace

Result<workspace::WorkspaceEdit> FromServer(const lsp::WorkspaceEdit& edit, const VersionCheck& check) {
  workspace::WorkspaceEdit out;
  out.Units = workspace::Columns::UTF16;
  for (const auto& change : edit.Changes) {
    if (const auto* d = std::get_if<lsp::DocumentEdit>(&change)) {
      std::string path = lsp::URIToPath(d->URI);
      // An edit without a version is taken unchecked. A failed check returns only the error,
      // dropping the changes converted so far.
      if (d->Version) {
        if (auto ok = check(path, *d->Version); !ok) return Fail(ok.error());
      }
      out.Changes.push_back(fileEdit(path, d->Edits));
    } else if (const auto* c = std::get_if<lsp::CreateFile>(&change)) {
      out.Changes.push_back(workspace::CreateFile{lsp::URIToPath(c->URI), c->Overwrite, c->IgnoreIfExists});
    } else if (const auto* r = std::get_if<lsp::RenameFile>(&change)) {
      out.Changes.push_back(
          workspace::RenameFile{lsp::URIToPath(r->OldURI), lsp::URIToPath(r->NewURI), r->Overwrite, r->IgnoreIfExists});
    } else if (const auto* x = std::get_if<lsp::DeleteFile>(&change)) {
      out.Changes.push_back(workspace::DeleteFile{lsp::URIToPath(x->URI), x->Recursive, x->IgnoreIfNotExists});
    }
  }
  return out;
}

// No version comes with these edits, so nothing here tests that the text is still the one they
// were made for.
workspace::WorkspaceEdit FromServer(const std::string& path, const std::vector<lsp::TextEdit>& edits) {
  return {{fileEdit(path, edits)}, workspace::Columns::UTF16};
}

std::vector<std::string> PreviewLines(const workspace::WorkspaceEdit& edit, const workspace::Documents& documents) {
  std::vector<std::string> out;
  for (const auto& change : edit.Changes) {
    if (const auto* fe = std::get_if<workspace::FileEdit>(&change)) {
      // No edits means no preview lines, so the text need not be read.
      if (fe->Edits.empty()) continue;
      auto text = documents.ReadText(fe->Path);
      previewFile(*fe, text ? splitLines(*text) : std::vector<std::string>{}, out);
    } else if (const auto* c = std::get_if<workspace::CreateFile>(&change)) {
      out.push_back("Create " + BaseName(c->Path));
    } else if (const auto* r = std::get_if<workspace::RenameFile>(&change)) {
      out.push_back(fmt::format("Rename {} → {}", BaseName(r->From), BaseName(r->To)));
    } else if (const auto* d = std::get_if<workspace::DeleteFile>(&change)) {
      out.push_back("Delete " + BaseName(d->Path));
    }
  }
  return out;
}

int EditCount(const workspace::WorkspaceEdit& edit) {
  int n = 0;
  for (const auto& change : edit.Changes) {
    if (const auto* fe = std::get_if<workspace::FileEdit>(&change)) n += static_cast<int>(fe->Edits.size());
  }
  return n;
}

}  // namespace zg::app
