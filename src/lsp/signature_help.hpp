#pragma once
// The signatures of the call being typed, with the one and the parameter the cursor is in.

#include <string>
#include <vector>

#include "lsp/protocol.hpp"

namespace zg::lsp {

struct ParameterInformation {
  std::string Label;  // the parameter as the signature's label shows it
  // Where Label lies in the signature's label, in UTF-16 units; -1 when the server gave the
  // parameter's text rather than its place.
  int Start = -1, End = -1;
  std::string Documentation;
  bool operator==(const ParameterInformation&) const = default;
};

struct SignatureInformation {
  std::string Label, Documentation;
  std::vector<ParameterInformation> Parameters;
  int ActiveParameter = -1;  // this signature's own active parameter; -1 when not given
  bool operator==(const SignatureInformation&) const = default;
};

struct SignatureHelp {
  std::vector<SignatureInformation> Signatures;
  int ActiveSignature = 0;
  int ActiveParameter = 0;
  bool operator==(const SignatureHelp&) const = default;
};

// Documentation may be a string or a MarkupContent; either way its text is kept.
void from_json(const Json& j, SignatureHelp& out);

}  // namespace zg::lsp
