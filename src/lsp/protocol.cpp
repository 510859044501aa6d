/*
 * Turns the server's JSON into the editor's records, writes positions, ranges and diagnostics back
 * as JSON, and gives the labels for completion and symbol kinds. Each decoder first has
 * decode::Object accept an object or null, then reads its members through the decode helpers,
 * which call from_json again for nested records. The helpers all look members up with
 * decode::Member, which treats absent and null alike, so both end as zero values. A wrong type
 * throws DecodeError out of the whole nested decoding.
 */
#include "lsp/protocol.hpp"

#include <limits>

namespace zg::lsp {

std::string_view String(CompletionItemKind kind) {
  switch (kind) {
    case KindText: return "text";
    case KindMethod: return "method";
    case KindFunction: return "func";
    case KindConstructor: return "new";
    case KindField: return "field";
    case KindVariable: return "var";
    case KindClass: return "type";
    case KindInterface: return "iface";
    case KindModule: return "pkg";
    case KindProperty: return "prop";
    case KindKeyword: return "kw";
    case KindSnippet: return "snip";
    case KindConstant: return "const";
    case KindStruct: return "struct";
    case KindTypeParameter: return "typar";
  }
  // Reached by values without an enumerator, such as 0 when the server gave no kind, or 16, since
  // the decoder casts the integer unchecked.
  return "?";
}

std::string_view String(SymbolKind kind) {
  switch (kind) {
    case SymbolModule: return "module";
    case SymbolNamespace: return "namespace";
    case SymbolPackage: return "package";
    case SymbolClass: return "class";
    case SymbolMethod: return "method";
    case SymbolProperty: return "property";
    case SymbolField: return "field";
    case SymbolConstructor: return "new";
    case SymbolEnum: return "enum";
    case SymbolInterface: return "interface";
    case SymbolFunction: return "func";
    case SymbolVariable: return "var";
    case SymbolConstant: return "const";
    case SymbolEnumMember: return "case";
    case SymbolStruct: return "struct";
    case SymbolTypeParameter: return "type param";
    // Listed although it has no label, so that the switch names each enumerator; it ends at the
    // empty string below like an unknown value.
    case SymbolFile: break;
  }
  return "";
}

namespace decode {

const Json& Object(const Json& j, std::string_view what) {
  // Null passes here and Member then finds nothing in it, so the record's fields are read as zero
  // values.
  if (!j.is_object() && !j.is_null()) throw DecodeError(fmt::format("{} is not an object", what));
  return j;
}

const Json* Member(const Json& j, const char* name) {
  // Covers the null that Object lets through. The pointer returned below points into j, so it is
  // valid only while j lives and is not changed.
  if (!j.is_object()) return nullptr;
  auto it = j.find(name);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string String(const Json& j, const char* name) {
  const Json* m = Member(j, name);
  if (!m) return {};
  if (!m->is_string()) throw DecodeError(fmt::format("\"{}\" is not a string", name));
  return m->get<std::string>();
}

int Int(const Json& j, const char* name) {
  const Json* m = Member(j, name);
  if (!m) return 0;
  // A number written with a fraction, even 3.0, is held as floating point and is refused here.
  if (!m->is_number_integer()) throw DecodeError(fmt::format("\"{}\" is not an integer", name));
  // Unsigned values are compared as unsigned first: 18446744073709551615 read as a signed 64-bit
  // number would become -1 and pass. With this check 3000000000 throws too, and the cast below
  // cannot lose anything.
  if (m->is_number_unsigned() ? m->get<std::uint64_t>() > std::numeric_limits<int>::max()
                              : (m->get<std::int64_t>() > std::numeric_limits<int>::max() ||
                                 m->get<std::int64_t>() < std::numeric_limits<int>::min())) {
    throw DecodeError(fmt::format("\"{}\" is out of range", name));
  }
  return static_cast<int>(m->get<std::int64_t>());
}

}  // namespace decode

void from_json(const Json& j, Position& out) {
  decode::Object(j, "the position");
  out.Line = decode::Int(j, "line");
  out.Character = decode::Int(j, "character");
}

void from_json(const Json& j, Range& out) {
  decode::Object(j, "the range");
  out.Start = decode::Value<Position>(j, "start");
  out.End = decode::Value<Position>(j, "end");
}

void from_json(const Json& j, Location& out) {
  decode::Object(j, "the location");
  out.URI = decode::String(j, "uri");
  out.Range = decode::Value<Range>(j, "range");
}

void from_json(const Json& j, Diagnostic& out) {
  decode::Object(j, "the diagnostic");
  out.Range = decode::Value<Range>(j, "range");
  // Numbers outside the enumerators are kept as they came; the enum's underlying type is int, so
  // it can hold them.
  out.Severity = static_cast<Severity>(decode::Int(j, "severity"));
  out.Source = decode::String(j, "source");
  out.Message = decode::String(j, "message");
  // Copied without a type check, because the value is only given back later. The Member test must
  // come first: indexing a const object with a key it lacks is not allowed.
  out.Code = decode::Member(j, "code") ? j["code"] : Json();
  out.Data = decode::Member(j, "data") ? j["data"] : Json();
}

void from_json(const Json& j, CompletionItem& out) {
  decode::Object(j, "the completion item");
  out.Label = decode::String(j, "label");
  out.Kind = static_cast<CompletionItemKind>(decode::Int(j, "kind"));
  out.Detail = decode::String(j, "detail");
  out.SortText = decode::String(j, "sortText");
  out.FilterText = decode::String(j, "filterText");
  out.InsertText = decode::String(j, "insertText");
}

void from_json(const Json& j, MarkupContent& out) {
  decode::Object(j, "\"contents\"");
  out.Kind = decode::String(j, "kind");
  out.Value = decode::String(j, "value");
}

void from_json(const Json& j, Hover& out) {
  decode::Object(j, "the hover");
  out.Contents = decode::Value<MarkupContent>(j, "contents");
  // Without a range the optional is left alone, so a fresh Hover has none instead of an empty
  // range at the start of the document.
  if (decode::Member(j, "range")) out.Range = decode::Value<Range>(j, "range");
}

Json ToJson(const Position& p) { return {{"line", p.Line}, {"character", p.Character}}; }

Json ToJson(const Range& r) { return {{"start", ToJson(r.Start)}, {"end", ToJson(r.End)}}; }

Json ToJson(const Diagnostic& d) {
  Json out = {{"range", ToJson(d.Range)}, {"message", d.Message}};
  // Zero, empty and null stand for members the server did not send, so they are left out rather
  // than written as values.
  if (d.Severity != 0) out["severity"] = static_cast<int>(d.Severity);
  if (!d.Source.empty()) out["source"] = d.Source;
  if (!d.Code.is_null()) out["code"] = d.Code;
  if (!d.Data.is_null()) out["data"] = d.Data;
  return out;
}

void from_json(const Json& j, DocumentHighlight& out) {
  decode::Object(j, "the highlight");
  out.Range = decode::Value<Range>(j, "range");
  int kind = decode::Int(j, "kind");
  // Only 2 and 3 are kept; an absent kind decodes as 0 and becomes text, as does an unknown one
  // such as 7.
  out.Kind = kind == HighlightRead || kind == HighlightWrite ? static_cast<DocumentHighlightKind>(kind) : HighlightText;
}

}  // namespace zg::lsp
