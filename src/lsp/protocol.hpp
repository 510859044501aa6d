#pragma once
// The language server protocol's records as the editor uses them. Columns ("character") count
// UTF-16 code units; see columns.hpp for the conversion from and to code points.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.hpp"

namespace zg::lsp {

// What decoding a record from the server's JSON throws when a member has the wrong type.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Position {
  int Line = 0;       // 0-based
  int Character = 0;  // 0-based, in UTF-16 code units
  bool operator==(const Position&) const = default;
};

struct Range {
  Position Start, End;
  bool operator==(const Range&) const = default;
};

// One change of a document's text, as incremental synchronisation sends it: the range it
// replaced, in the text as it was just before this change, and the text put there.
struct ContentChange {
  lsp::Range Range;
  std::string Text;
  bool operator==(const ContentChange&) const = default;
};

// How the server wants documents kept in step (its "textDocumentSync.change").
enum TextDocumentSyncKind : int {
  SyncNone = 0,
  SyncFull = 1,
  SyncIncremental = 2,
};

struct Location {
  std::string URI;
  lsp::Range Range;
  bool operator==(const Location&) const = default;
};

enum Severity : int {
  SeverityError = 1,
  SeverityWarning = 2,
  SeverityInformation = 3,
  SeverityHint = 4,
};

struct Diagnostic {
  lsp::Range Range;
  lsp::Severity Severity{};  // 0 when the server gave none
  std::string Source;
  std::string Message;
  // Kept as the server sent them (null when it did not), to be given back with a request for
  // the code actions that fix the diagnostic.
  Json Code, Data;
  bool operator==(const Diagnostic&) const = default;
};

enum FileChangeType : int {
  FileCreated = 1,
  FileChanged = 2,
  FileDeleted = 3,
};

// Any value may arrive; those without a constant here have the label "?".
enum CompletionItemKind : int {
  KindText = 1,
  KindMethod = 2,
  KindFunction = 3,
  KindConstructor = 4,
  KindField = 5,
  KindVariable = 6,
  KindClass = 7,
  KindInterface = 8,
  KindModule = 9,
  KindProperty = 10,
  KindKeyword = 14,
  KindSnippet = 15,
  KindConstant = 21,
  KindStruct = 22,
  KindTypeParameter = 25,
};
// The short label shown beside a candidate ("func", "var", …); "?" for a kind without one.
std::string_view String(CompletionItemKind kind);

// Any value may arrive; those without a constant here (File, 1, among them) have no label.
enum SymbolKind : int {
  SymbolFile = 1,
  SymbolModule = 2,
  SymbolNamespace = 3,
  SymbolPackage = 4,
  SymbolClass = 5,
  SymbolMethod = 6,
  SymbolProperty = 7,
  SymbolField = 8,
  SymbolConstructor = 9,
  SymbolEnum = 10,
  SymbolInterface = 11,
  SymbolFunction = 12,
  SymbolVariable = 13,
  SymbolConstant = 14,
  SymbolEnumMember = 22,
  SymbolStruct = 23,
  SymbolTypeParameter = 26,
};
// The label shown beside a symbol ("func", "type param", …); empty for a kind without one.
std::string_view String(SymbolKind kind);

struct CompletionItem {
  std::string Label;
  CompletionItemKind Kind{};  // 0 when the server gave none
  std::string Detail, SortText, FilterText, InsertText;
  // The text to insert: InsertText when there is one, else Label.
  const std::string& Insertion() const { return InsertText.empty() ? Label : InsertText; }
  bool operator==(const CompletionItem&) const = default;
};

struct MarkupContent {
  std::string Kind, Value;
};

struct Hover {
  MarkupContent Contents;
  std::optional<lsp::Range> Range;
};

// Where the symbol under the cursor appears in its document.
enum DocumentHighlightKind : int {
  HighlightText = 1,
  HighlightRead = 2,
  HighlightWrite = 3,
};
struct DocumentHighlight {
  lsp::Range Range;
  DocumentHighlightKind Kind = HighlightText;  // text when the server gave none
  bool operator==(const DocumentHighlight&) const = default;
};

// Whether the symbol at a position can be renamed, and what the server suggests.
struct PrepareRename {
  // Where the name lies, or nothing when the server leaves the choice to the client.
  std::optional<lsp::Range> Range;
  std::string Placeholder;  // the text to offer, when the server gave one
  bool operator==(const PrepareRename&) const = default;
};

// How formatting lays out indentation.
struct FormattingOptions {
  int TabSize = 8;
  bool InsertSpaces = false;
};

// A symbol as the editor shows it, from either form the server may answer with.
struct Symbol {
  std::string Name;
  SymbolKind Kind{};
  std::string Container;  // the enclosing symbol's name, or empty
  int Depth = 0;          // nesting depth, 0 at the top
  lsp::Location Location;
  bool operator==(const Symbol&) const = default;
};

// Decoding from the server's JSON. A missing or null member keeps its zero value; a member of
// the wrong type throws DecodeError.
void from_json(const Json& j, Position& out);
void from_json(const Json& j, Range& out);
void from_json(const Json& j, Location& out);
void from_json(const Json& j, Diagnostic& out);
void from_json(const Json& j, CompletionItem& out);
void from_json(const Json& j, MarkupContent& out);
void from_json(const Json& j, Hover& out);
void from_json(const Json& j, DocumentHighlight& out);

Json ToJson(const Position& p);
Json ToJson(const Range& r);
// As the server sent it, for requests that give diagnostics back.
Json ToJson(const Diagnostic& d);

// The members the decoders above are built from, for records decoded elsewhere.
namespace decode {
// The object itself; throws unless it is one (null counts as an empty object).
const Json& Object(const Json& j, std::string_view what);
// The member, or nullptr when it is missing or null.
const Json* Member(const Json& j, const char* name);
std::string String(const Json& j, const char* name);
int Int(const Json& j, const char* name);
template <class T>
T Value(const Json& j, const char* name) {
  T out{};
  if (const Json* m = Member(j, name)) from_json(*m, out);
  return out;
}
template <class T>
std::vector<T> List(const Json& j, const char* name) {
  std::vector<T> out;
  const Json* m = Member(j, name);
  if (!m) return out;
  if (!m->is_array()) throw DecodeError(fmt::format("\"{}\" is not a list", name));
  out.reserve(m->size());
  for (const Json& e : *m) from_json(e, out.emplace_back());
  return out;
}
}  // namespace decode

}  // namespace zg::lsp
