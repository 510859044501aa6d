/*
 * Turns the bytes of one message into a Message and builds the JSON text of outgoing requests and
 * responses. Decoding goes from cheap to specific: nesting depth, encoding, parsing, the common
 * members, then those of the message's type, and the first failure ends it with an "unreadable"
 * error. FailureText works on a decoded response and picks the most detailed reason it holds.
 */
#include "dap/message.hpp"

#include "platform/unicode.hpp"

namespace zg::dap {

namespace {

Error unreadable(std::string_view why) { return Errorf("dap: unreadable message: {}", why); }

// Whether the JSON text opens more than limit arrays and objects at once, counting brackets
// outside strings. Linear, and blind to everything else: the parser judges the rest.
bool nestedDeeper(std::string_view text, int limit) {
  // With a limit of 2, "[{[" is refused at its third bracket. Stray closing brackets can take the
  // depth below zero, but such text is not JSON and is left to the parser.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string and a bracket after it
        // is not counted.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Result<std::string> stringMember(const Json& j, const char* name, bool required) {
  auto it = j.find(name);
  // A null member counts as missing: an error when required, otherwise an empty string. A member
  // of another type is an error even when it is optional.
  if (it == j.end() || it->is_null()) {
    if (required) return Fail(unreadable(fmt::format("no \"{}\"", name)));
    return std::string();
  }
  if (!it->is_string()) return Fail(unreadable(fmt::format("\"{}\" is not a string", name)));
  return it->get<std::string>();
}

Result<std::int64_t> intMember(const Json& j, const char* name, bool required) {
  auto it = j.find(name);
  if (it == j.end() || it->is_null()) {
    if (required) return Fail(unreadable(fmt::format("no \"{}\"", name)));
    return 0;
  }
  // An unsigned value such as 9223372036854775808 is one past the signed range and would change
  // its value when read as int64, so it is refused.
  if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > INT64_MAX)) {
    return Fail(unreadable(fmt::format("\"{}\" is not an integer", name)));
  }
  return it->get<std::int64_t>();
}

}  // namespace

Result<Message> DecodeMessage(std::string_view bytes) {
  // Has to come before the parse, since it bounds how deep the parser and later code can go into
  // the value.
  if (nestedDeeper(bytes, MaxNesting)) return Fail(unreadable(fmt::format("nested deeper than {} levels", MaxNesting)));
  // Adapters are meant to send UTF-8; stray bytes become U+FFFD rather than ending the session.
  auto parsed = unicode::IsValidUTF8(bytes) ? ParseJson(bytes) : ParseJson(unicode::Sanitize(bytes));
  if (!parsed) return Fail(unreadable(parsed.error().Message()));
  Json& j = *parsed;
  if (!j.is_object()) return Fail(unreadable("not a JSON object"));
  Message m;
  auto type = stringMember(j, "type", true);
  if (!type) return Fail(type.error());
  m.Type = *type;
  auto seq = intMember(j, "seq", false);
  if (!seq) return Fail(seq.error());
  m.Seq = *seq;
  // Taken before the type is known, because events and responses both carry a body. The value is
  // moved out of j, so j's own "body" must not be read after this.
  if (auto it = j.find("body"); it != j.end()) m.Body = std::move(*it);
  if (m.Type == "event") {
    auto event = stringMember(j, "event", true);
    if (!event) return Fail(event.error());
    m.Event = *event;
  } else if (m.Type == "response") {
    auto requestSeq = intMember(j, "request_seq", true);
    if (!requestSeq) return Fail(requestSeq.error());
    m.RequestSeq = *requestSeq;
    auto command = stringMember(j, "command", false);
    auto text = stringMember(j, "message", false);
    if (!command) return Fail(command.error());
    if (!text) return Fail(text.error());
    m.Command = *command;
    m.Text = *text;
    auto success = j.find("success");
    // Required, as a response without it could not be told apart as a success or a failure.
    if (success == j.end() || !success->is_boolean()) return Fail(unreadable("\"success\" is not a boolean"));
    m.Success = success->get<bool>();
  } else if (m.Type == "request") {
    auto command = stringMember(j, "command", true);
    if (!command) return Fail(command.error());
    m.Command = *command;
    if (auto it = j.find("arguments"); it != j.end()) m.Arguments = std::move(*it);
  } else {
    return Fail(unreadable(fmt::format("type {} is none of request, response and event", Quote(m.Type))));
  }
  // Holds for events only. A response may carry a body of another type, which is why FailureText
  // checks for an object itself. An absent or null body is accepted.
  if (!m.Body.is_null() && !m.Body.is_object() && m.Type == "event") return Fail(unreadable("the body is not an object"));
  return m;
}

std::string EncodeRequest(std::int64_t seq, std::string_view command, const Json& arguments) {
  Json j = {{"seq", seq}, {"type", "request"}, {"command", command}};
  // Null stands for no arguments and leaves the member out altogether.
  if (!arguments.is_null()) j["arguments"] = arguments;
  return DumpJson(j);
}

std::string EncodeResponse(std::int64_t seq, const Message& request, bool success, const Json& body,
                           std::string_view message) {
  // Two numbers are in play: seq is this message's own, while request.Seq goes out as request_seq
  // so the peer can match the answer. A request with Seq 7 is answered with request_seq 7.
  Json j = {{"seq", seq}, {"type", "response"}, {"request_seq", request.Seq}, {"command", request.Command},
            {"success", success}};
  if (!message.empty()) j["message"] = message;
  if (!body.is_null()) j["body"] = body;
  return DumpJson(j);
}

std::string FailureText(const Message& response) {
  if (response.Body.is_object()) {
    auto error = response.Body.find("error");
    if (error != response.Body.end() && error->is_object() && error->contains("format") &&
        (*error)["format"].is_string()) {
      std::string format = (*error)["format"].get<std::string>(), out;
      const Json* variables = error->contains("variables") && (*error)["variables"].is_object()
                                  ? &(*error)["variables"] : nullptr;
      // The format "no {x}" with the variable x set to "file" becomes "no file". A brace that is
      // never closed is copied as it stands.
      for (std::size_t i = 0; i < format.size(); ++i) {
        std::size_t close = format[i] == '{' ? format.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
          out += format[i];
          continue;
        }
        std::string name = format.substr(i + 1, close - i - 1);
        if (variables && variables->contains(name) && (*variables)[name].is_string()) {
          out += (*variables)[name].get<std::string>();
        } else {
          // A name that is unknown or whose value is not a string stays in the text with its
          // braces.
          out += format.substr(i, close - i + 1);
        }
        // Continues after the closing brace, so braces inside an inserted value are not expanded
        // again.
        i = close;
      }
      // An empty result falls through to the response's short message, and then to the command's
      // name.
      if (!out.empty()) return out;
    }
  }
  if (!response.Text.empty()) return response.Text;
  return response.Command + " failed";
}

}  // namespace zg::dap
