#pragma once
// The JSON-RPC error object and the codes this layer uses.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.hpp"
#include "platform/json.hpp"

namespace zg::jsonrpc {

inline constexpr std::int64_t CodeParseError = -32700;
inline constexpr std::int64_t CodeInvalidRequest = -32600;
inline constexpr std::int64_t CodeMethodNotFound = -32601;
inline constexpr std::int64_t CodeInvalidParams = -32602;
inline constexpr std::int64_t CodeInternalError = -32603;

struct ResponseError {
  std::int64_t Code = 0;
  std::string Message;
  std::optional<Json> Data;

  // An Error reading "jsonrpc: peer error <code>: <message>" that carries this object, so a
  // handler can return it and a caller can find it with AsResponseError.
  Error ToError() const;
  Json ToJson() const;
};

// The ResponseError that err is or wraps, or nullptr.
const ResponseError* AsResponseError(const Error& err);

}  // namespace zg::jsonrpc
