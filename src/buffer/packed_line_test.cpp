// Long lines, which are held in pieces, edited in place and checked against plain strings of
// runes: their text, their runes one by one and in slices, and the bounds of their pieces.
#include "buffer/packed_line.hpp"

#include <random>

#include <gtest/gtest.h>

#include "buffer/line_pieces.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer {
namespace {

std::u32string runesOf(const PackedLine& line) {
  std::u32string out;
  line.AppendRunes(out, 0, line.size());
  return out;
}

void expectLine(const PackedLine& line, const std::u32string& model, std::mt19937& rng) {
  ASSERT_EQ(line.size(), model.size());
  ASSERT_EQ(runesOf(line), model);
  // Backwards in jumps from the end, where the last walk left off (so a change that moved the
  // last piece shows), then forwards rune by rune.
  for (std::size_t i = model.size(); i > 0; i -= std::min<std::size_t>(i, 997)) ASSERT_EQ(line[i - 1], model[i - 1]);
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(line[i], model[i]) << "rune " << i;
  if (!model.empty()) {
    std::size_t from = rng() % model.size();
    std::size_t to = from + rng() % (model.size() - from + 1);
    std::u32string part;
    line.AppendRunes(part, from, to);
    ASSERT_EQ(part, model.substr(from, to - from));
  }
  std::string raw, want;
  line.AppendRaw(raw);
  for (char32_t r : model) unicode::AppendRaw(want, r);
  ASSERT_EQ(raw, want);
  if (!line.IsPieced()) {
    EXPECT_LE(line.size(), PackedLine::kMaxPiece);
    return;
  }
  ASSERT_GE(line.Pieces().size(), 2u);
  for (const PackedLine& piece : line.Pieces()) {
    EXPECT_FALSE(piece.IsPieced());
    EXPECT_GE(piece.size(), LinePieces::kMinPiece);
    EXPECT_LE(piece.size(), LinePieces::kMaxPiece);
  }
}

// Runes of one kind or a mix: ASCII, Latin-1, wider, and escaped bytes of invalid UTF-8.
std::u32string someRunes(std::mt19937& rng, std::size_t n) {
  static constexpr char32_t kinds[][3] = {{'a', 'b', ' '}, {'x', U'é', U'ÿ'}, {'a', U'€', U'😀'}, {'q', 0xDC80, 0xDCFF}};
  const char32_t* palette = kinds[rng() % 4];
  std::u32string out;
  for (std::size_t i = 0; i < n; ++i) out += palette[rng() % 3];
  return out;
}

// A column: anywhere, at either end, or next to a seam between two pieces.
std::size_t somewhere(std::mt19937& rng, const PackedLine& line) {
  switch (rng() % 4) {
    case 0: return 0;
    case 1: return line.size();
    case 2: {
      auto pieces = line.Pieces();
      std::size_t seam = 0;
      for (std::size_t k = 0, n = rng() % pieces.size(); k < n; ++k) seam += pieces[k].size();
      return std::min(line.size(), seam + rng() % 3 - std::min<std::size_t>(seam, 1));
    }
    default: return rng() % (line.size() + 1);
  }
}

TEST(PackedLine, LongLinesEditLikeStrings) {
  std::mt19937 rng(15);
  std::u32string model = someRunes(rng, 20000);
  PackedLine line = PackedLine::FromRunes(model);
  ASSERT_TRUE(line.IsPieced());
  static constexpr std::size_t lengths[] = {0, 1, 3, 300, 3000, 9000};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    std::size_t at = somewhere(rng, line);
    switch (rng() % 4) {
      case 0:
      case 1: {
        // Over short ranges mostly, long ones now and then and whenever the line grew long.
        bool shrink = model.size() > 50000 || rng() % 8 == 0;
        std::size_t to = std::min(model.size(), at + (shrink ? rng() % 30000 : rng() % 5));
        std::u32string with = someRunes(rng, lengths[rng() % 6]);
        line.Replace(at, to, PackedLine::FromRunes(with));
        model.replace(at, to - at, with);
        break;
      }
      case 2: {
        // Split and join again, from either side.
        PackedLine rest = line.SplitOff(at);
        expectLine(line, model.substr(0, at), rng);
        expectLine(rest, model.substr(at), rng);
        if (rng() % 2 == 0) {
          line.Append(std::move(rest));
        } else {
          PackedLine head = std::move(line);
          line = std::move(rest);
          line.Replace(0, 0, head);
        }
        break;
      }
      default: {
        // Another line put after or before this one.
        std::u32string other = someRunes(rng, lengths[rng() % 6]);
        if (rng() % 2 == 0) {
          line.Append(PackedLine::FromRunes(other));
          model += other;
        } else {
          PackedLine head = PackedLine::FromRunes(other);
          head.Append(std::move(line));
          line = std::move(head);
          model = other + model;
        }
      }
    }
    expectLine(line, model, rng);
    PackedLine copy = line;
    ASSERT_EQ(copy, line);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace zg::buffer
