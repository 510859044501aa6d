/*
 * Decodes the server's answer about the signatures of a call, reducing documentation to a plain
 * string and each parameter label to its text. A signature's own label is decoded before its
 * parameters, because a parameter may be given only as a range to cut from it.
 */
#include "lsp/signature_help.hpp"

#include "lsp/columns.hpp"
#include "platform/unicode.hpp"

namespace zg::lsp {

namespace {

std::string documentation(const Json& j) {
  const Json* d = decode::Member(j, "documentation");
  if (!d) return {};
  // Either a bare string or a markup object, of which only the text is kept and the kind dropped.
  if (d->is_string()) return d->get<std::string>();
  return decode::Value<MarkupContent>(j, "documentation").Value;
}

// A parameter's label is its text, or its [start, end) in the signature's label.
ParameterInformation parameter(const Json& j, std::string_view signature) {
  decode::Object(j, "the parameter");
  ParameterInformation out;
  out.Documentation = documentation(j);
  const Json* label = decode::Member(j, "label");
  // A missing label also goes this way and gives an empty text, with Start and End left at their
  // defaults.
  if (!label || label->is_string()) {
    out.Label = decode::String(j, "label");
    return out;
  }
  if (!label->is_array() || label->size() != 2 || !(*label)[0].is_number_integer() || !(*label)[1].is_number_integer()) {
    throw DecodeError("a parameter's \"label\" is neither a text nor a range");
  }
  // Negative starts become 0 and an end before the start becomes the start, so the length taken
  // below is not negative.
  out.Start = std::max(0, (*label)[0].get<int>());
  out.End = std::max(out.Start, (*label)[1].get<int>());
  auto runes = unicode::Decode(signature);
  // The offsets count UTF-16 units but the text is cut in code points. In "f(😀 int)" the range [5,
  // 8) becomes code points 4 to 7, giving "int".
  int from = UTF16ToRune(std::u32string_view(runes), out.Start);
  int to = UTF16ToRune(std::u32string_view(runes), out.End);
  std::u32string_view text = std::u32string_view(runes).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
  out.Label = unicode::Encode(text);
  return out;
}

}  // namespace

void from_json(const Json& j, SignatureHelp& out) {
  decode::Object(j, "the signature help");
  // Signatures are appended below, so whatever out held before must go first.
  out = SignatureHelp{};
  const Json* signatures = decode::Member(j, "signatures");
  if (signatures && !signatures->is_array()) throw DecodeError("\"signatures\" is not a list");
  static const Json none = Json::array();
  for (const Json& s : signatures ? *signatures : none) {
    decode::Object(s, "the signature");
    SignatureInformation& sig = out.Signatures.emplace_back();
    sig.Label = decode::String(s, "label");
    sig.Documentation = documentation(s);
    if (const Json* params = decode::Member(s, "parameters")) {
      if (!params->is_array()) throw DecodeError("\"parameters\" is not a list");
      for (const Json& p : *params) sig.Parameters.push_back(parameter(p, sig.Label));
    }
    if (decode::Member(s, "activeParameter")) sig.ActiveParameter = decode::Int(s, "activeParameter");
  }
  out.ActiveSignature = decode::Int(j, "activeSignature");
  out.ActiveParameter = decode::Int(j, "activeParameter");
}

}  // namespace zg::lsp
