#pragma once
// The messages of the Debug Adapter Protocol: requests, responses and events, each a JSON object
// with a sequence number and a type, framed like the language server's messages.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::dap {

// Messages nested deeper than this are refused before they are parsed: nothing real comes
// close, and nothing later then recurses deep over what a peer sent.
inline constexpr int MaxNesting = 512;

struct Message {
  std::int64_t Seq = 0;
  std::string Type;     // "request", "response" or "event"
  std::string Command;  // of a request or a response
  std::string Event;    // of an event
  std::int64_t RequestSeq = 0;  // of a response: the request it answers
  bool Success = false;         // of a response
  std::string Text;             // of a response: its "message", the short reason of a failure
  Json Body;                    // of a response or an event; null when absent
  Json Arguments;               // of a request; null when absent

  bool IsEvent(std::string_view name) const { return Type == "event" && Event == name; }
};

// Decodes one framed message. Fails with "dap: unreadable message: <why>" on text that is not
// JSON, is nested deeper than MaxNesting, is not an object, or lacks a known type or the members
// its type needs.
Result<Message> DecodeMessage(std::string_view bytes);

std::string EncodeRequest(std::int64_t seq, std::string_view command, const Json& arguments);
std::string EncodeResponse(std::int64_t seq, const Message& request, bool success, const Json& body,
                           std::string_view message);

// The reason a failed response gives: its error's format with the variables put in, else its
// message, else "<command> failed".
std::string FailureText(const Message& response);

}  // namespace zg::dap
