#pragma once
// The combining marks of screen cells, kept apart from the cells so that a cell stays small:
// every distinct pair of marks used by any cell gets a number once, for the life of the
// process, and a cell holds that number. Few texts use marks at all, and those that do use few
// pairs.

#include <array>
#include <cstdint>

namespace zg {

// Up to two zero-width characters in order, 0 where none.
using MarkPair = std::array<char32_t, 2>;

// The number of pairs, with 0 for no marks; a pair once numbered keeps its number. When every
// number is taken, the pair gets 0 and its marks are not shown. Safe from any thread.
std::uint16_t MarkId(const MarkPair& marks);
// The pair numbered id; reading needs no lock, as a number reaches a cell only after its pair
// is stored.
const MarkPair& Marks(std::uint16_t id);

}  // namespace zg
