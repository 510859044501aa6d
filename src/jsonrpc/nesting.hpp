#pragma once
// How deep a message from a peer may nest. The JSON library parses with a stack of its own and
// takes values apart without recursing, but writing a value out, copying it and comparing it
// recurse once per level, and so does code that walks a decoded message; a peer could send a
// few hundred kilobytes of brackets and overflow the stack of whichever thread touches them.
// So a message deeper than MaxNestingDepth is never decoded: only its envelope (id and method)
// is read, without building anything, so that it can be refused the way the protocol says.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::jsonrpc {

// Far beyond any real message; the message object itself is the first level.
inline constexpr std::size_t MaxNestingDepth = 512;

// "jsonrpc: message nested deeper than 512 levels"
extern const Error ErrTooDeep;

// Whether the JSON text has arrays and objects nested deeper than limit (brackets in strings
// do not count). Text that is not JSON may give either answer; parsing it tells.
bool NestedDeeperThan(std::string_view json, std::size_t limit);

// The members of a message object that say what it is, read without building the rest.
struct Envelope {
  bool hasId = false;  // an "id" member, even null
  Json id;             // its value when it is a string, number or null; else null
  std::string method;  // the "method" when it is a string
};
// Fails when the text is not JSON or not an object.
Result<Envelope> ReadEnvelope(std::string_view json);

}  // namespace zg::jsonrpc
