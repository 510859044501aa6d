/*
 * Takes quoted runs and block comments, each as a single span, and leaves the cursor at the end of
 * that span. The two comment methods work as a pair: a false result means the construct is still
 * open, and the caller has to carry that to the next line and resume there with
 * FinishBlockComment.
 */
#include "syntax/line_scanner.hpp"

namespace zg::syntax {

void LineScanner::TakeQuoted(char32_t quote, Class c) {
  std::int64_t start = pos_;
  std::int64_t i = pos_ + 1;
  std::int64_t end = Len();
  while (i < Len()) {
    char32_t r = line_[static_cast<std::size_t>(i)];
    // A backslash in the last column has nothing to escape and is stepped over like any other
    // character.
    if (r == U'\\' && i + 1 < Len()) {
      i += 2;
      continue;
    }
    ++i;
    if (r == quote) {
      end = i;
      break;
    }
  }
  pos_ = end;
  Emit(start, end, c);
}

bool LineScanner::OpenBlockComment(std::u32string_view opener, std::u32string_view closer, Class c) {
  std::int64_t start = pos_;
  Advance(static_cast<std::int64_t>(opener.size()));
  std::int64_t at = Find(closer, pos_);
  bool closed = at >= 0;
  pos_ = closed ? at + static_cast<std::int64_t>(closer.size()) : Len();
  Emit(start, pos_, c);
  return closed;
}

bool LineScanner::FinishBlockComment(std::u32string_view closer, Class c) {
  // Searches and emits from column 0 whatever the cursor, so it must be called before anything
  // else on the line is taken.
  std::int64_t at = Find(closer, 0);
  if (at >= 0) {
    pos_ = at + static_cast<std::int64_t>(closer.size());
    Emit(0, pos_, c);
    return true;
  }
  TakeRest(c);
  return false;
}

}  // namespace zg::syntax
