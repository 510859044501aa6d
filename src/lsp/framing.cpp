/*
 * Splits a byte stream into messages and writes messages in the same form. ReadMessage has a
 * HeaderReader consume the header block with its empty line, parses the length text it returns,
 * checks the limit and then reads that many body bytes. The reader passed in keeps the position
 * between calls, while the header budget starts afresh for each message.
 */
#include "lsp/framing.hpp"

#include <cstring>
#include <limits>
#include <optional>

namespace zg::lsp {

const Error ErrMessageTooLarge = Error::Identity("lsp: message too large");

namespace {

constexpr const char* lengthHeader = "Content-Length";

// Zero is ruled out first because strchr also finds the terminator of its string and would accept
// it.
bool isTokenByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

Error headerError(std::string_view why) { return Errorf("lsp: reading the header: {}", why); }

// Reads the header block under the usual MIME rules (names without regard to case, values
// trimmed, continuation lines starting with a blank or a tab joined to the previous value by
// one blank, lines ended by CR LF or LF alone) and gives the first Content-Length value.
class HeaderReader {
 public:
  explicit HeaderReader(jsonrpc::BufferedReader& r) : reader_(r) {}

  Result<std::optional<std::string>> Read() {
    // An end here falls between messages and is returned unwrapped, so callers can tell it from an
    // end inside a header.
    auto first = reader_.Peek();
    if (!first) {
      if (Is(first.error(), jsonrpc::ErrEOF)) return Fail(first.error());
      return Fail(Wrapf(first.error(), "lsp: reading the header"));
    }
    std::optional<std::string> length;
    bool initial = true;
    for (;;) {
      auto line = readLine();
      if (!line) return Fail(line.error());
      // The empty line is already consumed, so the reader stands at the first body byte. The
      // result is empty when no length was seen.
      if (line->empty()) return length;
      if (initial && (line->front() == ' ' || line->front() == '\t')) {
        return Fail(headerError("malformed MIME header initial line: " + *line));
      }
      initial = false;
      // Continuation lines belong to this one.
      for (;;) {
        // A failed look only ends the joining: the line at hand is complete and still gets parsed,
        // and the next readLine deals with the stream's end.
        auto next = reader_.Peek();
        if (!next || (*next != ' ' && *next != '\t')) break;
        auto more = readLine();
        if (!more) return Fail(more.error());
        // "X-Note: a" followed by "  continued" becomes "X-Note: a continued".
        std::string_view piece = trimBlanks(*more);
        *line = std::string(trimBlanks(*line)) + " " + std::string(piece);
      }
      std::size_t colon = line->find(':');
      if (colon == std::string::npos) return Fail(headerError("malformed MIME header line: " + *line));
      std::string_view name(line->data(), colon);
      for (unsigned char c : name) {
        if (!isTokenByte(c)) return Fail(headerError("malformed MIME header line: " + *line));
      }
      // An empty value is stored too, so a later header cannot replace it; ReadMessage treats it
      // as missing.
      if (!length && equalFold(name, lengthHeader)) {
        length = std::string(trimBlanks(std::string_view(*line).substr(colon + 1)));
      }
    }
  }

 private:
  // One line without its line end, counted against the size limit of the whole block.
  Result<std::string> readLine() {
    std::string line;
    if (auto r = reader_.ReadUntil('\n', line, left_); !r) {
      if (Is(r.error(), jsonrpc::ErrTooLong)) {
        return Fail(headerError(fmt::format("the header is over {} bytes", MaxHeaderBytes)));
      }
      // The stream ended inside the header: not the clean end between messages.
      if (Is(r.error(), jsonrpc::ErrEOF)) return Fail(Wrapf(jsonrpc::ErrUnexpectedEOF, "lsp: reading the header"));
      return Fail(Wrapf(r.error(), "lsp: reading the header"));
    }
    // The line still holds its line feed here, so line ends use up the limit as well.
    left_ -= line.size();
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  jsonrpc::BufferedReader& reader_;
  std::size_t left_ = MaxHeaderBytes;
};

// A decimal integer with an optional sign, as the value of a length must be.
std::optional<std::int64_t> parseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tested before multiplying so that the sum cannot overflow: after 922337203685477580 a digit
    // 7 gives the largest value and passes, while 8 is refused.
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

Result<std::string> Framing::ReadMessage(jsonrpc::BufferedReader& reader) {
  auto header = HeaderReader(reader).Read();
  if (!header) return Fail(header.error());
  if (!*header || (*header)->empty()) return Fail(Errorf("lsp: the frame has no {} header", lengthHeader));
  auto length = parseInteger(**header);
  if (!length || *length < 0) {
    return Fail(Errorf("lsp: {} is {}, which is not a size", lengthHeader, Quote(**header)));
  }
  // Checked before the body is read. ErrMessageTooLarge is attached, so Is still matches although
  // the text now carries the size.
  if (*length > MaxMessageBytes) return Fail(Error(fmt::format("{}: {} bytes", ErrMessageTooLarge.Message(), *length), ErrMessageTooLarge));
  std::string body;
  if (auto r = reader.ReadExactly(static_cast<std::size_t>(*length), body); !r) {
    return Fail(Wrapf(r.error(), "lsp: reading a {}-byte body", *length));
  }
  return body;
}

Result<void> Framing::WriteMessage(jsonrpc::Stream& writer, std::string_view body) {
  // The length counts bytes, not characters. Once the header is out, the next bytes on the stream
  // have to be the body.
  if (auto r = writer.Write(fmt::format("{}: {}\r\n\r\n", lengthHeader, body.size())); !r) {
    return Fail(Wrapf(r.error(), "lsp: writing the header"));
  }
  if (auto r = writer.Write(body); !r) return Fail(Wrapf(r.error(), "lsp: writing the body"));
  return {};
}

}  // namespace zg::lsp
