/*
 * Builds errors as shared, constant nodes, where a wrapping node holds a copy of its cause, so
 * that wrapped errors form a chain. An identity is the address of the node that introduced it, and
 * Is walks the chain comparing those addresses rather than texts. SystemError hooks some error
 * numbers onto the identities defined here, and Quote escapes text for use in messages.
 */
#include "platform/error.hpp"

#include <cerrno>
#include <cstring>

#include "platform/unicode.hpp"

namespace zg {

Error::Error(std::string message)
    : node_(std::make_shared<const Node>(Node{std::move(message), nullptr, nullptr, {}})) {}

Error::Error(std::string message, const Error& cause)
    : node_(std::make_shared<const Node>(
          Node{std::move(message), std::make_shared<const Error>(cause), nullptr, {}})) {}

Error Error::Identity(std::string message) {
  // The node stays mutable until its own address is stored in it, then is shared as const. Copies
  // of the error point to the same node, so they keep the same identity.
  auto node = std::make_shared<Node>();
  node->message = std::move(message);
  node->identity = node.get();
  return Error(std::shared_ptr<const Node>(std::move(node)));
}

bool Is(const Error& err, const Error& target) {
  const void* wanted = target.node_->identity;
  // Without this, a target with no identity would match every plain error, since both hold
  // nullptr.
  if (wanted == nullptr) return false;
  for (const Error* e = &err; e != nullptr; e = e->Cause()) {
    if (e->node_->identity == wanted) return true;
  }
  return false;
}

std::string Quote(std::string_view text) {
  std::string out = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    auto [rune, size] = unicode::DecodeRune(text, i);
    // A genuine U+FFFD takes three bytes in UTF-8, so size 1 on a byte from 0x80 up means the byte
    // itself was undecodable.
    bool invalid = rune == unicode::ReplacementChar && size == 1 &&
                   static_cast<unsigned char>(text[i]) >= 0x80;
    i += size;
    if (invalid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i - 1]));
      continue;
    }
    switch (rune) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\a': out += "\\a"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      case '\v': out += "\\v"; continue;
      default: break;
    }
    if (unicode::IsPrint(rune)) {
      unicode::AppendUTF8(out, rune);
    } else if (rune < 0x80) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(rune));
    } else if (rune < 0x10000) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(rune));
    } else {
      out += fmt::format("\\U{:08x}", static_cast<unsigned>(rune));
    }
  }
  out += '"';
  return out;
}

const Error ErrNotExist = Error::Identity("file does not exist");
const Error ErrPermission = Error::Identity("permission denied");
const Error ErrExist = Error::Identity("file already exists");

Error SystemError(std::string_view what, int errnum) {
  // System messages read in lower case, like every other message of the program.
  std::string text = std::strerror(errnum);
  // A second capital suggests an abbreviation, which is left as it is; "No such file" becomes "no
  // such file".
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  std::string message = fmt::format("{}: {}", what, text);
  switch (errnum) {
    case ENOENT: return Error(std::move(message), ErrNotExist);
    case EACCES:
    case EPERM: return Error(std::move(message), ErrPermission);
    case EEXIST: return Error(std::move(message), ErrExist);
    default: return Error(std::move(message));
  }
}

}  // namespace zg
