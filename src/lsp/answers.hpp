#pragma once
// Decoding what a server answered, for the client's requests: the decoders throw DecodeError
// (or the JSON library's errors), and these turn that into the request's error.

#include <string_view>
#include <vector>

#include "lsp/protocol.hpp"
#include "platform/error.hpp"

namespace zg::lsp::answers {

// Runs a decoder over the server's answer, turning what it throws into
// "lsp: unreadable <what>: <why>".
template <class F>
auto decodeWith(std::string_view what, F&& f) -> Result<decltype(f())> {
  try {
    return f();
  } catch (const std::exception& e) {
    return Fail(Errorf("lsp: unreadable {}: {}", what, e.what()));
  }
}

inline const Json& list(const Json& j) {
  if (!j.is_array()) throw DecodeError("the result is not a list");
  return j;
}

template <class T>
std::vector<T> decodeList(const Json& j) {
  std::vector<T> out;
  out.reserve(list(j).size());
  for (const Json& e : j) from_json(e, out.emplace_back());
  return out;
}

// A list, or nothing for a null answer.
template <class T>
auto listOf(std::string_view what) {
  return [what](const Result<Json>& raw) -> Result<std::vector<T>> {
    if (!raw) return Fail(raw.error());
    return decodeWith(what, [&] { return raw->is_null() ? std::vector<T>() : decodeList<T>(*raw); });
  };
}

}  // namespace zg::lsp::answers
