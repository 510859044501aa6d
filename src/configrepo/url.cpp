/*
 * Splits an address into scheme, host and decoded path, with an error for malformed text. ParseURL
 * first refuses raw control characters and cuts off fragment and query, then eats its view from
 * the left: splitScheme takes the scheme, checkHost examines the authority, and decode gets the
 * remainder. Decoding comes last so that an escaped "?" or "#" stays part of the path instead of
 * ending it.
 */
#include "configrepo/url.hpp"

namespace zg::configrepo {

namespace {

// Takes an unsigned char because bytes of UTF-8 text are negative as signed char and would count
// as below 0x20.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "scheme:" at the start, or empty when the text is a relative reference.
zg::Result<std::string> splitScheme(std::string_view& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (isAlpha(c)) continue;
    if (i > 0 && (isDigit(c) || c == '+' || c == '-' || c == '.')) continue;
    if (c != ':') return std::string();
    if (i == 0) return Fail(Error("missing protocol scheme"));
    std::string scheme(text.substr(0, i));
    for (char& s : scheme) {
      if (s >= 'A' && s <= 'Z') s = static_cast<char>(s - 'A' + 'a');
    }
    text.remove_prefix(i + 1);
    return scheme;
  }
  return std::string();
}

zg::Result<std::string> decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must lie inside the text: for "r%4" i + 2 is 3, the size, so the values stay -1
    // and the escape is refused.
    int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
    int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) {
      return Fail(
          Errorf("invalid URL escape {}", Quote(text.substr(i, std::min<std::size_t>(3, text.size() - i)))));
    }
    auto c = static_cast<unsigned char>(hi * 16 + lo);
    // ParseURL's check saw only the raw text, where "%0a" is three harmless characters; the line
    // feed first exists here.
    if (isControl(c)) return Fail(Error("invalid control character in URL"));
    out += static_cast<char>(c);
    // Together with the loop's own step this passes the whole escape. The decoded byte is not
    // looked at again, so "%2541" becomes "%41", not "A".
    i += 2;
  }
  return out;
}

// Checks host[:port]; an IPv6 address stands in brackets.
zg::Result<void> checkHost(std::string_view host) {
  std::string_view name = host, port;
  if (!host.empty() && host[0] == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos) return Fail(Error("missing ']' in host"));
    // For "[::1]:80" the bracket closes at 4, so name is "::1" and rest is ":80".
    name = host.substr(1, close - 1);
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return Fail(Errorf("invalid port {} after host", Quote(rest)));
    port = rest;
    for (char c : name) {
      if (!(isDigit(c) || hexValue(c) >= 0 || c == ':' || c == '.')) {
        return Fail(Errorf("invalid character {} in host name", Quote(std::string_view(&c, 1))));
      }
    }
  } else {
    // Splits at the last colon, so in "a:b:1" the name keeps a colon and is refused below; an IPv6
    // address needs its brackets.
    auto colon = host.rfind(':');
    if (colon != std::string_view::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon);
    }
    for (char c : name) {
      if (!(isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~')) {
        return Fail(Errorf("invalid character {} in host name", Quote(std::string_view(&c, 1))));
      }
    }
  }
  // The port still carries its colon, so digits start at index 1; an absent port or a lone colon
  // passes.
  for (std::size_t i = 1; i < port.size(); ++i) {
    if (!isDigit(port[i])) return Fail(Errorf("invalid port {} after host", Quote(port)));
  }
  return {};
}

}  // namespace

zg::Result<URL> ParseURL(std::string_view text) {
  for (char c : text) {
    if (isControl(static_cast<unsigned char>(c))) return Fail(Error("invalid control character in URL"));
  }
  if (auto hash = text.find('#'); hash != std::string_view::npos) text = text.substr(0, hash);
  if (auto query = text.find('?'); query != std::string_view::npos) text = text.substr(0, query);

  URL url;
  auto scheme = splitScheme(text);
  if (!scheme) return Fail(scheme.error());
  url.Scheme = std::move(*scheme);
  // Without "//" the host stays empty and everything left is path; that is no error here, and
  // Parse in source.cpp refuses it.
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    auto slash = text.find('/');
    std::string_view authority = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    // User information is dropped before the host check, which would refuse the "@", and so never
    // reaches Host.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (auto checked = checkHost(authority); !checked) return Fail(checked.error());
    url.Host = std::string(authority);
  }
  auto path = decode(text);
  if (!path) return Fail(path.error());
  url.Path = std::move(*path);
  return url;
}

}  // namespace zg::configrepo
