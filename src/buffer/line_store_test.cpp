#include "buffer/line_store.hpp"

#include <random>

#include <gtest/gtest.h>

namespace zg::buffer {
namespace {

std::string textOf(const PackedLine& line) {
  std::string out;
  line.AppendRaw(out);
  return out;
}

void expectSame(const LineStore& store, const std::vector<std::string>& model, int step) {
  ASSERT_EQ(store.size(), static_cast<int>(model.size())) << "step " << step;
  // Forwards by iterator, backwards by iterator, and by index at a few places.
  int i = 0;
  for (const PackedLine& line : store) ASSERT_EQ(textOf(line), model[static_cast<std::size_t>(i++)]) << "step " << step;
  if (!model.empty()) {
    auto it = store.end();
    for (int k = static_cast<int>(model.size()) - 1; k >= 0; --k) {
      --it;
      ASSERT_EQ(textOf(*it), model[static_cast<std::size_t>(k)]) << "step " << step << " line " << k;
    }
    EXPECT_TRUE(it == store.begin());
  }
  for (std::size_t k = 0; k < model.size(); k += 97) {
    ASSERT_EQ(textOf(store[static_cast<int>(k)]), model[k]) << "step " << step;
    ASSERT_EQ(textOf(*store.At(static_cast<int>(k))), model[k]) << "step " << step;
  }
}

// Random replacements of every size, from single lines to thousands, so that chunks split,
// merge, empty out and get rebuilt; the store must always read like a plain vector.
TEST(LineStore, BehavesLikeAVectorOfLines) {
  std::mt19937 rng(7);
  LineStore store;
  std::vector<std::string> model;
  int next = 0;
  auto fresh = [&] { return "l" + std::to_string(next++); };
  for (int i = 0; i < 3000; ++i) {
    model.push_back(fresh());
    store.PushBack(PackedLine::FromText(model.back()));
  }
  expectSame(store, model, -1);
  for (int step = 0; step < 400; ++step) {
    int size = static_cast<int>(model.size());
    int first = std::uniform_int_distribution<int>(0, size)(rng);
    int spans[] = {0, 1, 2, 50, 700, 3000};
    int count = std::min(size - first, spans[rng() % 6]);
    int adds = std::min(spans[rng() % 6], 6000 - size + count);  // keep the size bounded
    std::vector<PackedLine> lines;
    std::vector<std::string> added;
    for (int k = 0; k < adds; ++k) {
      added.push_back(fresh());
      lines.push_back(PackedLine::FromText(added.back()));
    }
    store.Replace(first, count, std::move(lines));
    model.erase(model.begin() + first, model.begin() + first + count);
    model.insert(model.begin() + first, added.begin(), added.end());
    expectSame(store, model, step);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PackedLine, PicksTheNarrowestStorageThatHoldsItsRunes) {
  struct Case {
    std::string text;
    std::u32string runes;
    bool narrow, ascii;
  } cases[] = {
      {"plain", U"plain", true, true},
      {"caf\xc3\xa9", U"café", true, false},
      {"\xe2\x82\xac 1", U"€ 1", false, false},
      {"bad\xff", U"bad\xDCFF", false, false},  // an escaped byte is above U+00FF
      {"", U"", true, true},
      // The longest line held in one piece, and longer ones, held in pieces that are each as
      // narrow as their own runes allow.
      {std::string(PackedLine::kMaxPiece, 'a'), std::u32string(PackedLine::kMaxPiece, U'a'), true, true},
      {std::string(65536, 'b'), std::u32string(65536, U'b'), true, true},
      {std::string(5000, 'b') + "\xc3\xa9", std::u32string(5000, U'b') + U"é", true, false},
  };
  for (const auto& c : cases) {
    for (const PackedLine& line : {PackedLine::FromText(c.text), PackedLine::Borrow(c.text)}) {
      std::u32string runes;
      line.AppendRunes(runes, 0, line.size());
      EXPECT_EQ(runes, c.runes) << c.text.substr(0, 20);
      EXPECT_EQ(line.IsPieced(), c.runes.size() > PackedLine::kMaxPiece) << c.text.substr(0, 20);
      bool narrow = true, ascii = true;
      for (const PackedLine& piece : line.Pieces()) {
        narrow = narrow && piece.IsNarrow();
        ascii = ascii && piece.IsAscii();
      }
      EXPECT_EQ(narrow, c.narrow) << c.text.substr(0, 20);
      EXPECT_EQ(ascii, c.ascii) << c.text.substr(0, 20);
      EXPECT_EQ(textOf(line), c.text);
    }
  }
  // Joining narrows again when the wide runes are cut away, and widens when they are added.
  PackedLine wide = PackedLine::FromText("\xc3\xa9\xe2\x82\xac");  // "é€"
  PackedLine ascii = PackedLine::FromText("ab");
  PackedLine::Slice left[] = {{&ascii, 0, 2}, {&wide, 0, 1}};
  PackedLine joined = PackedLine::Join(left);
  EXPECT_TRUE(joined.IsNarrow());
  EXPECT_FALSE(joined.IsAscii());
  EXPECT_EQ(textOf(joined), "ab\xc3\xa9");
  PackedLine::Slice right[] = {{&ascii, 1, 2}, {&wide, 1, 2}};
  PackedLine widened = PackedLine::Join(right);
  EXPECT_FALSE(widened.IsNarrow());
  EXPECT_EQ(widened, PackedLine::FromText("b\xe2\x82\xac"));
  std::string valid;
  PackedLine::FromText("x\xff").AppendUTF8(valid);
  EXPECT_EQ(valid, "x\xef\xbf\xbd");
}

TEST(PackedLine, CopiesOwnTheirRunes) {
  std::string bytes = "borrowed";
  PackedLine copy;
  {
    PackedLine borrowed = PackedLine::Borrow(bytes);
    copy = borrowed;
  }
  bytes.assign("xxxxxxxx");
  EXPECT_EQ(textOf(copy), "borrowed");

  // A long line borrows in pieces; its copy owns every piece.
  std::string longBytes(70000, 'a');
  PackedLine longCopy;
  {
    PackedLine borrowed = PackedLine::Borrow(longBytes);
    ASSERT_TRUE(borrowed.IsPieced());
    longCopy = borrowed;
  }
  longBytes.assign(70000, 'b');
  EXPECT_EQ(textOf(longCopy), std::string(70000, 'a'));
}

}  // namespace
}  // namespace zg::buffer
