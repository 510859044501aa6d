/*
 * Two single passes over a message's text, neither building the whole document. NestedDeeperThan
 * counts open brackets and stops at the first one past the limit. ReadEnvelope has the JSON
 * library's SAX parser report events to EnvelopeReader, whose depth and last top-level key decide
 * which scalars are kept.
 */
#include "jsonrpc/nesting.hpp"

namespace zg::jsonrpc {

const Error ErrTooDeep = Error::Identity(fmt::format("jsonrpc: message nested deeper than {} levels", MaxNestingDepth));

bool NestedDeeperThan(std::string_view json, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    switch (json[i]) {
      case '"':
        // To the closing quote, over escaped characters.
        for (++i; i < json.size() && json[i] != '"'; ++i) {
          // Skips the escaped character, so \" does not end the string; a backslash at the very
          // end only moves i past the size, which both loops check.
          if (json[i] == '\\') ++i;
        }
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        // The count is unsigned: a stray closer at zero would wrap it to a huge value and the next
        // check would misjudge.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return false;
}

namespace {

// Keeps a count of the levels and looks only at the top object's own members.
class EnvelopeReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  Envelope envelope;
  bool object = false;

  bool null() { return scalar(Json()); }
  bool boolean(bool) { return scalar(Json()); }
  bool number_integer(number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return scalar(Json(v)); }
  bool string(string_t& v) {
    // Depth 1 excludes a "method" inside params, which arrives at depth 2.
    if (depth_ == 1 && key_ == "method") envelope.method = v;
    return scalar(Json(v));
  }
  bool binary(binary_t&) { return true; }
  bool start_object(std::size_t) {
    if (depth_ == 0) object = true;
    return open();
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(); }
  bool end_array() { return close(); }
  bool key(string_t& k) {
    if (depth_ == 1) {
      key_ = k;
      if (k == "id") envelope.hasId = true;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }
  const std::string& Error() const { return error_; }

 private:
  bool scalar(Json value) {
    // For "id":true or "id":[7] nothing is stored, so id stays null while hasId is true.
    if (depth_ == 1 && key_ == "id" && (value.is_string() || value.is_number() || value.is_null())) envelope.id = std::move(value);
    return true;
  }
  bool open() {
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
  std::string key_;
  std::string error_;
};

}  // namespace

Result<Envelope> ReadEnvelope(std::string_view json) {
  EnvelopeReader reader;
  if (!Json::sax_parse(json, &reader)) return Fail(Error(reader.Error()));
  // Valid JSON such as [] or 7 parses without setting object.
  if (!reader.object) return Fail(Error("not a JSON object"));
  return std::move(reader.envelope);
}

}  // namespace zg::jsonrpc
