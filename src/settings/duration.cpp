/*
 * Converts between duration texts and nanosecond counts. ParseDuration takes number and unit pairs
 * off the front of the text and sums them as unsigned values, so that the magnitude of the most
 * negative count fits too; the sign is applied last. FormatDuration works the other way round,
 * building its text from the unit at the right end towards the larger units at the left.
 */
#include "settings/duration.hpp"

#include <cstdint>
#include <utility>

namespace zg::settings {

namespace {

constexpr std::uint64_t limit = std::uint64_t(1) << 63;  // one past the largest count

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The leading digits as a number; false when it would exceed limit.
bool leadingInt(std::string_view& s, std::uint64_t& x) {
  std::size_t i = 0;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Tested before multiplying, so that x * 10 plus a digit stays within 64 bits and the
    // comparison after it sees the true value.
    if (x > limit / 10) return false;
    x = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (x > limit) return false;
  }
  s.remove_prefix(i);
  return true;
}

// The leading digits of a fraction as a number and its scale; digits beyond what fits are
// dropped, since they no longer change the result.
void leadingFraction(std::string_view& s, std::uint64_t& x, double& scale) {
  std::size_t i = 0;
  bool overflow = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    // Surplus digits are still stepped over, so that the unit is what comes next in the text.
    if (overflow) continue;
    if (x > (limit - 1) / 10) {
      overflow = true;
      continue;
    }
    // x and scale grow together: ".25" leaves x at 25 and scale at 100.
    std::uint64_t y = x * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (y > limit) {
      overflow = true;
      continue;
    }
    x = y;
    scale *= 10;
  }
  s.remove_prefix(i);
}

std::optional<std::uint64_t> unitOf(std::string_view u) {
  static constexpr std::pair<std::string_view, std::uint64_t> units[] = {
      {"ns", 1},
      {"us", 1'000},
      {"\u00b5s", 1'000},  // micro sign
      {"\u03bcs", 1'000},  // Greek mu
      {"ms", 1'000'000},
      {"s", 1'000'000'000},
      {"m", 60'000'000'000},
      {"h", 3'600'000'000'000},
  };
  // The whole run of characters has to equal a name, so "ms" is not read as "m", and a number
  // without a unit finds nothing.
  for (auto [name, value] : units) {
    if (name == u) return value;
  }
  return std::nullopt;
}

// Writes v / 10^prec with the fraction's trailing zeros (and a bare point) removed, and returns
// the whole part.
std::uint64_t fraction(std::string& tail, std::uint64_t v, int prec) {
  std::string digits;
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    // Digits come off lowest first, and nothing is kept until one is not zero. With v = 1500000
    // and prec = 6 the tail "ms" becomes ".5ms" and 1 is returned.
    auto digit = static_cast<char>('0' + v % 10);
    print = print || digit != '0';
    if (print) digits.insert(digits.begin(), digit);
    v /= 10;
  }
  if (print) tail.insert(0, "." + digits);
  return v;
}

}  // namespace

std::optional<std::chrono::nanoseconds> ParseDuration(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  // Zero needs its own case because the loop below demands a unit. The sign is already gone, so
  // "-0" is accepted as well.
  if (s == "0") return std::chrono::nanoseconds(0);
  if (s.empty()) return std::nullopt;
  std::uint64_t total = 0;
  while (!s.empty()) {
    if (s[0] != '.' && !isDigit(s[0])) return std::nullopt;
    std::uint64_t whole = 0;
    std::size_t before = s.size();
    if (!leadingInt(s, whole)) return std::nullopt;
    // Compares lengths because a value of 0 cannot tell "0" from no digits. Digits on one side of
    // the point are enough: "1.s" and ".5s" both pass.
    bool pre = s.size() != before;
    std::uint64_t frac = 0;
    double scale = 1;
    bool post = false;
    if (!s.empty() && s[0] == '.') {
      s.remove_prefix(1);
      before = s.size();
      leadingFraction(s, frac, scale);
      post = s.size() != before;
    }
    if (!pre && !post) return std::nullopt;  // a lone "."
    std::size_t i = 0;
    while (i < s.size() && s[i] != '.' && !isDigit(s[i])) ++i;
    auto unit = unitOf(s.substr(0, i));
    if (!unit) return std::nullopt;
    s.remove_prefix(i);
    // Dividing the limit keeps the product below from wrapping.
    if (whole > limit / *unit) return std::nullopt;
    std::uint64_t value = whole * *unit;
    if (frac > 0) {
      // For "1.5h" this adds 5 * (3600000000000 / 10), half an hour. The cast drops parts of a
      // nanosecond, so "1.5ns" gives 1.
      value += static_cast<std::uint64_t>(static_cast<double>(frac) *
                                          (static_cast<double>(*unit) / scale));
      if (value > limit) return std::nullopt;
    }
    total += value;
    if (total > limit) return std::nullopt;
  }
  // A total equal to limit is allowed here, as it negates to the smallest signed count; the
  // positive side ends one lower.
  if (negative) return std::chrono::nanoseconds(static_cast<std::int64_t>(-total));
  if (total > limit - 1) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(total));
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  std::int64_t count = d.count();
  bool negative = count < 0;
  // Unsigned negation also covers the most negative count.
  std::uint64_t u = negative ? -static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string out;
  // Without this return, zero would come out as "0ns".
  if (u == 0) return "0s";
  if (u < 1'000'000'000) {
    int prec;
    if (u < 1'000) {
      prec = 0, out = "ns";
    } else if (u < 1'000'000) {
      prec = 3, out = "\u00b5s";
    } else {
      prec = 6, out = "ms";
    }
    u = fraction(out, u, prec);
    out.insert(0, std::to_string(u));
  } else {
    out = "s";
    // 90 seconds leave u at 90 here: "30s" is written, then u becomes 1 and "1m" goes in front.
    // Minutes are written even when 0 if hours follow, as in "1h0m0s".
    u = fraction(out, u, 9);
    out.insert(0, std::to_string(u % 60));
    u /= 60;
    if (u > 0) {
      out.insert(0, std::to_string(u % 60) + "m");
      u /= 60;
      if (u > 0) out.insert(0, std::to_string(u) + "h");
    }
  }
  if (negative) out.insert(0, "-");
  return out;
}

}  // namespace zg::settings
