/*
 * Boils the raw input of a tool call down to one short line of text. Summary walks a fixed list of
 * member names, kept turns the value it finds into text, or into an empty string when it has no
 * use for it, and OneLine squeezes the white space of the result. plainDecimal and shellWord serve
 * kept, for floating-point numbers and for the words of a command.
 */
#include "acp/summary.hpp"

#include <cstdlib>

#include <fmt/format.h>

#include "platform/unicode.hpp"

namespace zg::acp {

namespace {

// A number in plain decimal notation, with the fewest digits that read back as the same value
// and no exponent.
std::string plainDecimal(double value) {
  // fmt gives the shortest digits that read back as value, but may use an exponent; the rest then
  // moves the decimal point by hand. For 1.5e-7 the digits are "15" with one before the point, so
  // pointAt is 1 - 7 = -6 and six zeros go between "0." and "15".
  std::string shortest = fmt::format("{}", value);
  std::size_t e = shortest.find_first_of("eE");
  if (e == std::string::npos) return shortest;
  int exponent = std::atoi(shortest.c_str() + e + 1);
  std::string mantissa = shortest.substr(0, e);
  bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::size_t point = mantissa.find('.');
  std::string digits = mantissa;
  int intDigits = static_cast<int>(mantissa.size());
  if (point != std::string::npos) {
    digits.erase(point, 1);
    intDigits = static_cast<int>(point);
  }
  int pointAt = intDigits + exponent;  // digits before the decimal point
  std::string out;
  if (pointAt <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
  } else if (pointAt >= static_cast<int>(digits.size())) {
    out = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." + digits.substr(static_cast<std::size_t>(pointAt));
  }
  return negative ? "-" + out : out;
}

// An argument as a shell would need it written to read back as one word.
std::string shellWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\n'\"\\$`;&|<>()*?[]{}~#!") == std::string::npos) return word;
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string kept(const Json& value) {
  switch (value.type()) {
    case Json::value_t::array: {
      // A command given as its words.
      std::string out;
      for (const Json& word : value) {
        // One word that is no string rejects the whole list, and Summary goes on to its next
        // member.
        if (!word.is_string()) return {};
        if (!out.empty()) out += ' ';
        out += shellWord(word.get<std::string>());
      }
      return out;
    }
    case Json::value_t::string: return value.get<std::string>();
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer: return fmt::format("{}", value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return fmt::format("{}", value.get<std::uint64_t>());
    case Json::value_t::number_float: return plainDecimal(value.get<double>());
    default: return {};
  }
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string out;
  bool space = false;
  for (std::size_t i = 0; i < text.size();) {
    auto [rune, size] = unicode::DecodeRuneEscaped(text, i);
    if (unicode::IsSpace(rune)) {
      space = true;
    } else {
      // The space waits until something other than white space follows, so none is left at either
      // end.
      if (space && !out.empty()) out += ' ';
      space = false;
      out.append(text.substr(i, size));
    }
    i += size;
  }
  return out;
}

std::string Summary(const Json& rawInput) {
  if (!rawInput.is_object()) return {};
  for (const char* key : {"cmd", "command", "path", "file_path", "pattern", "query", "url"}) {
    auto it = rawInput.find(key);
    if (it == rawInput.end()) continue;
    if (std::string value = kept(*it); !value.empty()) return OneLine(value);
  }
  return {};
}

}  // namespace zg::acp
