/*
 * Converts the error object to its wire form and to an Error that carries it, and finds it again
 * inside an Error.
 */
#include "jsonrpc/response_error.hpp"

namespace zg::jsonrpc {

Error ResponseError::ToError() const {
  return Error::WithDetail(fmt::format("jsonrpc: peer error {}: {}", Code, Message), *this);
}

Json ResponseError::ToJson() const {
  Json out = {{"code", Code}, {"message", Message}};
  // A present null is still written, as "data":null.
  if (Data) out["data"] = *Data;
  return out;
}

const ResponseError* AsResponseError(const Error& err) { return err.As<ResponseError>(); }

}  // namespace zg::jsonrpc
