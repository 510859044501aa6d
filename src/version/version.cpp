/*
 * Works out the version the program reports and formats it for display. Current copies the
 * build-time stamps into strings and passes them to Resolve, which takes a stamped version first,
 * then the record of the source revision, and otherwise answers "unknown". The build time stays
 * text inside Info, and is parsed only when BuiltAt is asked for a readable form.
 */
#include "version/version.hpp"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "version/stamps.hpp"

namespace zg::version {

namespace {

std::string stripV(const std::string& v) {
  // Only a "v" before a digit goes: "v1.0.3" becomes "1.0.3", while "vnext" stays. The cast is
  // needed because isdigit is undefined for negative char values.
  if (v.size() > 1 && v[0] == 'v' && std::isdigit(static_cast<unsigned char>(v[1]))) return v.substr(1);
  return v;
}

// Parses "YYYY-MM-DDTHH:MM:SS[.frac](Z|±HH:MM)" to seconds since the epoch.
std::optional<std::time_t> parseRFC3339(const std::string& s) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto num = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  // Nineteen characters of date and time plus at least a "Z"; this also keeps the fixed positions
  // read below inside the string.
  if (s.size() < 20) return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
    if (!digit(s[i])) return std::nullopt;
  }
  if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':') {
    return std::nullopt;
  }
  std::size_t i = 19;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    while (i < s.size() && digit(s[i])) ++i;
    if (i == start) return std::nullopt;
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && digit(s[i + 1]) && digit(s[i + 2]) &&
             s[i + 3] == ':' && digit(s[i + 4]) && digit(s[i + 5])) {
    int hh = num(i + 1, 2), mm = num(i + 4, 2);
    if (hh > 23 || mm > 59) return std::nullopt;
    // Positive when the local time is ahead of UTC, and subtracted at the end: 09:18+02:00 has an
    // offset of 7200 seconds and gives 07:18 UTC.
    offset = (s[i] == '+' ? 1 : -1) * (hh * 3600 + mm * 60);
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(5, 2) - 1;
  tm.tm_mday = num(8, 2);
  tm.tm_hour = num(11, 2);
  tm.tm_min = num(14, 2);
  tm.tm_sec = num(17, 2);
  // Second 60 is let through for leap seconds; timegm carries it into the next minute.
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 60) {
    return std::nullopt;
  }
  // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
  return timegm(&tm) - offset;
}

}  // namespace

Info Resolve(const Stamps& stamps, const std::optional<BuildRecord>& record) {
  if (!stamps.version.empty()) {
    return {stripV(stamps.version), stamps.commit.substr(0, shortCommitLength), stamps.built};
  }
  if (record) {
    Info info{"unknown", record->revision ? record->revision->substr(0, shortCommitLength) : "", ""};
    // Tested before the revision, so a changed tree is never reported as plain "devel".
    if (record->modified && *record->modified == "true") {
      info.Number = "devel-dirty";
    } else if (record->revision) {
      info.Number = "devel";
    }
    return info;
  }
  return {"unknown", "", ""};
}

Info Current() {
  std::optional<BuildRecord> record;
  // Without a revision no record is made, so Resolve ends at "unknown" whatever the modified stamp
  // says.
  if (!stamp::revision.empty()) {
    record = BuildRecord{std::string(stamp::revision), std::string(stamp::modified)};
  }
  return Resolve({std::string(stamp::version), std::string(stamp::commit), std::string(stamp::built)},
                 record);
}

std::string Info::String() const {
  if (!Commit.empty() && !Built.empty()) return fmt::format("{} ({}, built {})", Number, Commit, Built);
  if (!Commit.empty()) return fmt::format("{} ({})", Number, Commit);
  if (!Built.empty()) return fmt::format("{} (built {})", Number, Built);
  return Number;
}

std::string Info::BuiltAt() const {
  if (Built.empty()) return {};
  auto t = parseRFC3339(Built);
  // Text that does not parse is shown as it was stamped.
  if (!t) return Built;
  std::tm tm{};
  gmtime_r(&*t, &tm);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min);
}

}  // namespace zg::version
