/*
 * Converts between file paths and "file" URIs. Going out, the path is made canonical and then
 * escaped byte by byte. Coming back, the scheme, fragment, query and host are cut off before the
 * rest is decoded, so that an escaped "#" or "?" stays part of the path.
 */
#include "lsp/uri.hpp"

#include <cstring>
#include <optional>

namespace zg::lsp {

namespace {

bool keptInURI(unsigned char c) {
  // strchr also finds the terminating zero of its string, so a zero byte has to be ruled out
  // first.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("-_.~$&+,/:;=@", c) != nullptr);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; nullopt for a "%" not followed by two hexadecimal digits.
std::optional<std::string> unescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: "%2" at the end fails here.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195, the byte 0xC3.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The scheme of a URI in lower case, with the rest after its colon; nullopt when the text
// has no scheme.
std::optional<std::pair<std::string, std::string_view>> splitScheme(std::string_view uri) {
  for (std::size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) continue;
    // Digits and + - . may appear in a scheme but not begin it.
    if (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) continue;
    if (c != ':' || i == 0) return std::nullopt;
    std::string scheme(uri.substr(0, i));
    for (char& ch : scheme) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return std::pair{scheme, uri.substr(i + 1)};
  }
  return std::nullopt;
}

}  // namespace

std::string PathToURI(std::string_view path) {
  std::string canonical = CanonicalPath(std::string(path));
  if (canonical.empty() || canonical[0] != '/') canonical = "/" + canonical;
  std::string out = "file://";
  out.reserve(out.size() + canonical.size());
  // Unsigned, so that a byte such as 0xC3 is formatted as "C3" and not as a negative number.
  for (unsigned char c : canonical) {
    if (keptInURI(c)) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string URIToPath(std::string_view uri) {
  std::string unchanged(uri);
  for (unsigned char c : uri) {
    if (c < 0x20 || c == 0x7f) return unchanged;
  }
  auto split = splitScheme(uri);
  if (!split || split->first != "file") return unchanged;
  std::string_view rest = split->second;
  std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    // The fragment is decoded only to check it; a bad escape there rejects the whole URI.
    if (!unescape(rest.substr(hash + 1))) return unchanged;
    rest = rest.substr(0, hash);
  }
  // Without a "?", find gives npos and substr keeps everything.
  rest = rest.substr(0, rest.find('?'));
  // "file:name" without a slash names no path.
  if (rest.empty() || rest[0] != '/') return unchanged;
  if (rest.starts_with("//")) {
    // The host ends at the next slash: "//host/share/x" leaves "/share/x", and "///x" has an empty
    // host.
    std::size_t slash = rest.find('/', 2);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  auto path = unescape(rest);
  if (!path) return unchanged;
  // Tested after decoding, so "/c%3A/x" loses its slash too.
  if (path->size() >= 3 && (*path)[0] == '/' && (*path)[2] == ':') path->erase(0, 1);
  return *path;
}

}  // namespace zg::lsp
