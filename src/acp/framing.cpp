/*
 * Turns a byte stream into messages, one per line, and writes them the same way, passing over
 * blank lines when reading. The reader bounds each line; its error decides between too long, end
 * of stream and plain failure.
 */
#include "acp/framing.hpp"

namespace zg::acp {

const Error ErrMessageTooLarge = Error::Identity("acp: message too large");

namespace {

void stripLineEnd(std::string& line) {
  // The newline has to go first to uncover the carriage return. The second check stands alone
  // because a last line may end in "\r" without a newline.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

Result<std::string> Framing::ReadMessage(jsonrpc::BufferedReader& reader) {
  for (;;) {
    std::string line;
    // One byte over the limit proves that no newline came within it.
    auto read = reader.ReadUntil('\n', line, MaxMessageBytes + 1);
    if (!read) {
      if (Is(read.error(), jsonrpc::ErrTooLong)) {
        return Fail(Error(fmt::format("{}: over {} bytes with no newline", ErrMessageTooLarge.Message(),
                                      MaxMessageBytes),
                          ErrMessageTooLarge));
      }
      if (!Is(read.error(), jsonrpc::ErrEOF)) return Fail(read.error());
      // At the end of the stream line still holds what came before it, so "two" is returned now
      // and the next call reports the end.
      stripLineEnd(line);
      if (line.empty()) return Fail(read.error());
      return line;
    }
    stripLineEnd(line);
    if (!line.empty()) return line;
  }
}

Result<void> Framing::WriteMessage(jsonrpc::Stream& writer, std::string_view body) {
  std::string bytes;
  bytes.reserve(body.size() + 1);
  bytes.append(body);
  bytes += '\n';
  if (auto written = writer.Write(bytes); !written) return Fail(Wrapf(written.error(), "acp: writing a message"));
  return {};
}

}  // namespace zg::acp
