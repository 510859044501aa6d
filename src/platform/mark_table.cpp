#include "platform/mark_table.hpp"

#include <mutex>
#include <unordered_map>

namespace zg {
namespace {

constexpr std::size_t kMaxPairs = 1 << 16;

// Entries are written once, before their number is handed out, and never move.
MarkPair pairs[kMaxPairs];

struct Index {
  std::mutex mu;
  std::unordered_map<std::uint64_t, std::uint16_t> ids;
  std::size_t used = 1;  // 0 is no marks
};

Index& index() {
  static Index i;
  return i;
}

}  // namespace

std::uint16_t MarkId(const MarkPair& marks) {
  if (marks[0] == 0) return 0;
  const std::uint64_t key = std::uint64_t(marks[0]) << 32 | marks[1];
  Index& i = index();
  std::lock_guard lock(i.mu);
  if (auto it = i.ids.find(key); it != i.ids.end()) return it->second;
  if (i.used == kMaxPairs) return 0;
  auto id = static_cast<std::uint16_t>(i.used++);
  pairs[id] = marks;
  i.ids.emplace(key, id);
  return id;
}

const MarkPair& Marks(std::uint16_t id) { return pairs[id]; }

}  // namespace zg
