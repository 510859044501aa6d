/*
 * Append turns line ends into newlines and trims the buffer coarsely; Current makes the exact cut
 * on a copy, so it can be called between writes.
 */
#include "acp/output_tail.hpp"

namespace zg::acp {

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void OutputTail::Append(std::string_view bytes) {
  for (char c : bytes) {
    if (carriageReturn_) {
      carriageReturn_ = false;
      if (c != '\n') kept_ += '\r';
    }
    if (c == '\r') {
      carriageReturn_ = true;
    } else {
      kept_ += c;
    }
  }
  // Checked after the whole write, so one large write may pass twice the limit until it is
  // trimmed.
  if (kept_.size() <= 2 * limit_) return;
  kept_.erase(0, kept_.size() - limit_);
  dropped_ = true;
}

OutputTail::Text OutputTail::Current() const {
  Text text{kept_, dropped_};
  std::string& out = text.Output;
  if (carriageReturn_) out += '\r';
  if (out.size() > limit_) {
    std::size_t start = out.size() - limit_;
    while (start < out.size() && continuationByte(out[start])) ++start;
    out.erase(0, start);
    text.Truncated = true;
  }
  return text;
}

}  // namespace zg::acp
