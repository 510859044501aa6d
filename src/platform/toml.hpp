#pragma once
// TOML documents over toml++, read through typed getters that remember which keys were asked
// for, so a loader can refuse or report the keys it did not use.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"
#include "platform/json.hpp"

namespace toml {
inline namespace v3 {
class table;
class node;
}  // namespace v3
}  // namespace toml

namespace zg {

class TomlTable {
 public:
  // Getters give nullopt for a missing key and fail with
  // "<dotted key>: expected <type>, not <type>" for a key of another type.
  Result<std::optional<std::string>> String(std::string_view key) const;
  Result<std::optional<bool>> Bool(std::string_view key) const;
  Result<std::optional<std::int64_t>> Int(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> StringArray(std::string_view key) const;
  Result<std::optional<TomlTable>> Table(std::string_view key) const;
  // An array of tables ([[name]]); empty when missing.
  Result<std::vector<TomlTable>> TableArray(std::string_view key) const;
  // Any value as JSON, for free-form tables handed on to another program: tables become
  // objects, arrays arrays, dates and times their TOML text. The key and everything below it
  // count as used.
  Result<std::optional<zg::Json>> AsJson(std::string_view key) const;

  bool Has(std::string_view key) const;
  // The key of this table that spells `name` without regard to ASCII case, preferring the
  // exact spelling; nullopt when there is none. For files whose keys are matched that way.
  std::optional<std::string> KeyIgnoringCase(std::string_view name) const;
  // The keys of this table in ascending byte order; asking for them does not mark them used.
  std::vector<std::string> Keys() const;
  // The dotted path of this table from the document's root ("" for the root).
  const std::string& Path() const { return path_; }

  // Dotted paths of the keys below this table that were never asked for: keys of this table,
  // and keys of used sub-tables, recursively. Items of table arrays show as "name[i].key".
  std::vector<std::string> Unused() const;
  // The same keys in the order they appear in the text, for messages that name the first one.
  std::vector<std::string> UnusedInFileOrder() const;

 private:
  friend Result<TomlTable> ParseToml(std::string_view text);
  struct Shared;
  TomlTable(std::shared_ptr<Shared> shared, const toml::table* table, std::string path)
      : shared_(std::move(shared)), table_(table), path_(std::move(path)) {}
  std::string child(std::string_view key) const;
  const toml::node* node(std::string_view key) const;

  std::shared_ptr<Shared> shared_;
  const toml::table* table_;
  std::string path_;
};

// Parses a whole document. Syntax errors read "line L, column C: <what is wrong>".
Result<TomlTable> ParseToml(std::string_view text);

// A key path as the user wrote it, without the positions in arrays of tables: "agent[2].nmae"
// is "agent.nmae". For messages about the keys Unused names.
std::string WithoutIndexes(std::string_view path);

}  // namespace zg
