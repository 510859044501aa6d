// Random scripts of edits, moves, selections, undo, redo and searches, checked operation by
// operation against the plain model in reference_model.hpp, some of them on long lines, which
// the buffer holds in pieces.
#include <random>

#include <gtest/gtest.h>

#include "buffer/reference_model.hpp"

namespace zg::buffer {
namespace {

TEST(BufferProperty, RandomScriptsMatchTheModel) {
  std::mt19937 rng(20240611);
  for (int script = 0; script < 300; ++script) {
    std::vector<std::uint8_t> bytes(std::uniform_int_distribution<std::size_t>(1, 3000)(rng));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    auto difference = test::RunEditScript(bytes);
    ASSERT_FALSE(difference) << "script " << script << ": " << *difference;
  }
}

// Long runs of typing and backspacing, where the grouping of undo steps matters most.
TEST(BufferProperty, TypingAndBackspacingRunsMatchTheModel) {
  std::mt19937 rng(99);
  for (int script = 0; script < 200; ++script) {
    std::vector<std::uint8_t> bytes;
    for (int op = 0; op < 400; ++op) {
      // Mostly InsertRune (codes 2-4, then a rune byte) and Backspace (5), some Undo/Redo (11, 13)
      // and cursor moves (14, two argument bytes).
      static constexpr std::uint8_t codes[] = {2, 2, 2, 5, 5, 11, 13, 14, 16};
      std::uint8_t code = codes[rng() % 9];
      bytes.push_back(code);
      int args = code == 2 ? 1 : code == 14 ? 2 : code == 16 ? 1 : 0;
      for (int k = 0; k < args; ++k) bytes.push_back(static_cast<std::uint8_t>(rng()));
    }
    auto difference = test::RunEditScript(bytes);
    ASSERT_FALSE(difference) << "script " << script << ": " << *difference;
  }
}

// Scripts that begin with a long line, so that most edits land somewhere along one: inside its
// pieces and across them, splitting it and joining it, and undoing and redoing all that.
TEST(BufferProperty, LongLineScriptsMatchTheModel) {
  std::mt19937 rng(4242);
  for (int script = 0; script < 40; ++script) {
    std::vector<std::uint8_t> bytes(std::uniform_int_distribution<std::size_t>(100, 1500)(rng));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    bytes[0] = 20;  // a long text first, which lets the script put in more
    auto difference = test::RunEditScript(bytes);
    ASSERT_FALSE(difference) << "script " << script << ": " << *difference;
  }
}

}  // namespace
}  // namespace zg::buffer
