/*
 * Bytes collect in partial_ across calls of Feed until a line feed or the limit hands them on;
 * Finish must follow the last Feed to release the rest.
 */
#include "tools/line_splitter.hpp"

namespace zg::tools {

void LineSplitter::emitPartial(const Emit& emit) {
  if (partial_.ends_with('\r')) partial_.pop_back();
  emit(std::move(partial_));
  // A moved-from string has no specified content, so it is emptied before reuse.
  partial_.clear();
}

void LineSplitter::Feed(std::string_view bytes, const Emit& emit) {
  while (!bytes.empty()) {
    std::size_t lf = bytes.find('\n');
    std::string_view piece = bytes.substr(0, lf);
    bytes = lf == std::string_view::npos ? std::string_view() : bytes.substr(lf + 1);
    if (!skipping_) {
      partial_.append(piece);
      if (partial_.size() > maxLine_) {
        // With a limit of 8, "1234567é" has 9 bytes; byte 8 continues the é, so the cut moves back
        // to 7.
        std::size_t cut = maxLine_;
        while (cut > 0 && (static_cast<unsigned char>(partial_[cut]) & 0xC0) == 0x80) --cut;
        partial_.resize(cut);
        partial_ += cutMark_;
        emit(std::move(partial_));
        partial_.clear();
        skipping_ = true;
      }
    }
    if (lf == std::string_view::npos) break;
    if (skipping_) {
      skipping_ = false;
    } else {
      emitPartial(emit);
    }
  }
}

void LineSplitter::Finish(const Emit& emit) {
  if (!skipping_ && !partial_.empty()) emitPartial(emit);
  skipping_ = false;
}

}  // namespace zg::tools
