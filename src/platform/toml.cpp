/*
 * Parses TOML text and hands out light table handles that note each path asked for through a typed
 * getter. ParseToml creates the shared document, Table and TableArray make further handles onto
 * it, and every getter goes through node, which records the path. The unused-key walk later
 * compares the parsed tree with those records, so it must run after the loader has read all it
 * understands. Both sides must spell paths alike: keys joined by dots, array positions as [i].
 */
#include "platform/toml.hpp"

#include <algorithm>
#include <sstream>

#include <toml++/toml.h>

namespace zg {

// Each handle from one document holds this by shared_ptr, so a sub-table outlives the handle it
// came from. The handles also keep raw pointers into root, which must therefore not change after
// parsing.
struct TomlTable::Shared {
  toml::table root;
  std::set<std::string> used;
};

namespace {

const char* typeName(const toml::node& n) {
  switch (n.type()) {
    case toml::node_type::string: return "string";
    case toml::node_type::integer: return "integer";
    case toml::node_type::floating_point: return "float";
    case toml::node_type::boolean: return "boolean";
    case toml::node_type::date: return "date";
    case toml::node_type::time: return "time";
    case toml::node_type::date_time: return "date-time";
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    default: return "nothing";
  }
}

Error typeError(const std::string& path, const char* want, const toml::node& got) {
  return Errorf("{}: expected {}, not {}", path, want, typeName(got));
}

}  // namespace

std::string TomlTable::child(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// The path is recorded even when the key is missing or turns out to have the wrong type. A
// recorded path that is not in the document does no harm, since the unused-key walk starts from
// the keys that exist.
const toml::node* TomlTable::node(std::string_view key) const {
  shared_->used.insert(child(key));
  return table_->get(key);
}

// Looks at the table directly rather than through node, so testing for a key does not mark it
// used.
bool TomlTable::Has(std::string_view key) const { return table_->contains(key); }

std::optional<std::string> TomlTable::KeyIgnoringCase(std::string_view name) const {
  if (table_->contains(name)) return std::string(name);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [k, v] : *table_) {
    std::string_view key = k.str();
    // Equal lengths are needed too, so "nam" does not match "NAME". With several matches the first
    // in the table's order is returned.
    if (std::ranges::equal(key, name, {}, lower, lower)) return std::string(key);
  }
  return std::nullopt;
}

std::vector<std::string> TomlTable::Keys() const {
  std::vector<std::string> keys;
  for (const auto& [k, v] : *table_) keys.emplace_back(k.str());
  return keys;
}

Result<std::optional<std::string>> TomlTable::String(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  if (auto v = n->value<std::string>(); v && n->is_string()) return std::optional(*v);
  return Fail(typeError(child(key), "string", *n));
}

Result<std::optional<bool>> TomlTable::Bool(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  if (n->is_boolean()) return std::optional(*n->value<bool>());
  return Fail(typeError(child(key), "boolean", *n));
}

Result<std::optional<std::int64_t>> TomlTable::Int(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  // The type is tested before reading because value() in toml++ can convert between kinds: 1.0 is
  // refused as a float here, not read as 1.
  if (n->is_integer()) return std::optional(*n->value<std::int64_t>());
  return Fail(typeError(child(key), "integer", *n));
}

Result<std::optional<std::vector<std::string>>> TomlTable::StringArray(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  const toml::array* arr = n->as_array();
  if (!arr) return Fail(typeError(child(key), "array of strings", *n));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < arr->size(); ++i) {
    const toml::node& item = *arr->get(i);
    if (!item.is_string()) {
      // Names the position of the first bad item: for args = ["-v", 2] the message begins
      // "args[1]: expected string, not integer".
      return Fail(typeError(fmt::format("{}[{}]", child(key), i), "string", item));
    }
    out.push_back(*item.value<std::string>());
  }
  return std::optional(std::move(out));
}

Result<std::optional<TomlTable>> TomlTable::Table(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  const toml::table* t = n->as_table();
  if (!t) return Fail(typeError(child(key), "table", *n));
  return std::optional(TomlTable(shared_, t, child(key)));
}

Result<std::vector<TomlTable>> TomlTable::TableArray(std::string_view key) const {
  const toml::node* n = node(key);
  std::vector<TomlTable> out;
  if (!n) return out;
  const toml::array* arr = n->as_array();
  if (!arr) return Fail(typeError(child(key), "array of tables", *n));
  for (std::size_t i = 0; i < arr->size(); ++i) {
    const toml::node& item = *arr->get(i);
    std::string path = fmt::format("{}[{}]", child(key), i);
    const toml::table* t = item.as_table();
    if (!t) return Fail(typeError(path, "table", item));
    // Each item is marked on its own, since collectNode enters only marked items. The key alone,
    // marked by node, would leave unknown keys inside the items unreported.
    shared_->used.insert(path);
    out.push_back(TomlTable(shared_, t, path));
  }
  return out;
}

namespace {

// An unused key with where it stands in the text.
struct Unplaced {
  std::string path;
  toml::source_position at;
};

void collectUnused(const toml::table& table, const std::string& path,
                   const std::set<std::string>& used, std::vector<Unplaced>& out);

void collectNode(const toml::key& k, const toml::node& n, const std::string& path,
                 const std::set<std::string>& used, std::vector<Unplaced>& out) {
  // An unused key is reported once and not entered: an unread table [other] holding k gives
  // "other", without "other.k".
  if (!used.contains(path)) {
    out.push_back({path, k.source().begin});
    return;
  }
  if (const toml::table* t = n.as_table()) {
    collectUnused(*t, path, used, out);
  } else if (const toml::array* a = n.as_array()) {
    for (std::size_t i = 0; i < a->size(); ++i) {
      if (const toml::table* t = a->get(i)->as_table()) {
        std::string item = fmt::format("{}[{}]", path, i);
        // Items that were never handed out are passed over without a report, as when the key was
        // asked for through a getter of another type.
        if (used.contains(item)) collectUnused(*t, item, used, out);
      }
    }
  }
}

void collectUnused(const toml::table& table, const std::string& path,
                   const std::set<std::string>& used, std::vector<Unplaced>& out) {
  for (const auto& [k, v] : table) {
    // Must build the same text as TomlTable::child, or used keys would be looked up under another
    // name and reported.
    std::string key = path.empty() ? std::string(k.str()) : path + "." + std::string(k.str());
    collectNode(k, v, key, used, out);
  }
}

std::vector<std::string> pathsOf(std::vector<Unplaced> keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (Unplaced& k : keys) out.push_back(std::move(k.path));
  return out;
}

}  // namespace

std::vector<std::string> TomlTable::Unused() const {
  std::vector<Unplaced> keys;
  // Starts from this table with its full path, so a sub-table's handle reports only keys below
  // itself, still named from the root.
  collectUnused(*table_, path_, shared_->used, keys);
  return pathsOf(std::move(keys));
}

std::vector<std::string> TomlTable::UnusedInFileOrder() const {
  std::vector<Unplaced> keys;
  collectUnused(*table_, path_, shared_->used, keys);
  // The walk yields keys in table order, so they are sorted by line, then by column for keys on
  // one line.
  std::ranges::stable_sort(keys, [](const Unplaced& a, const Unplaced& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
  return pathsOf(std::move(keys));
}

Result<TomlTable> ParseToml(std::string_view text) {
  auto shared = std::make_shared<TomlTable::Shared>();
  try {
    // toml++ reports syntax errors by throwing; they are turned into a failed Result here, so
    // callers need not catch them.
    shared->root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& where = e.source().begin;
    return Fail(Errorf("line {}, column {}: {}", where.line, where.column, e.description()));
  }
  // Taken before shared is moved from, which leaves it null. The address stays valid, since the
  // move passes on ownership and not the document itself.
  const toml::table* root = &shared->root;
  return TomlTable(std::move(shared), root, "");
}

std::string WithoutIndexes(std::string_view path) {
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '[') {
      // Skips to the closing bracket, and the loop's increment steps past it. A '[' with no ']'
      // after it is copied like any other character.
      if (std::size_t close = path.find(']', i); close != std::string_view::npos) {
        i = close;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

// TOML values as JSON, for tables whose keys belong to another program.
namespace {

// Relies on the stream output of toml++, which writes dates and times in TOML's own form, such as
// 1979-05-27.
template <class T>
std::string tomlText(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// toml++ refuses documents nested deeper than a few hundred levels, so this recursion is bounded.
Json toJson(const toml::node& n, const std::string& path, std::set<std::string>& used) {
  // Marks every level, not just the top one, because the unused-key walk checks each key below a
  // used table by its own path.
  used.insert(path);
  if (const toml::table* t = n.as_table()) {
    Json out = Json::object();
    for (const auto& [k, v] : *t) out[std::string(k.str())] = toJson(v, path + "." + std::string(k.str()), used);
    return out;
  }
  if (const toml::array* a = n.as_array()) {
    Json out = Json::array();
    for (std::size_t i = 0; i < a->size(); ++i) out.push_back(toJson(*a->get(i), fmt::format("{}[{}]", path, i), used));
    return out;
  }
  // value_exact matches only the node's own type, so the integer 2 stays an integer and is not
  // taken for a float or a boolean, whatever the order of these tests.
  if (auto s = n.value_exact<std::string>()) return *s;
  if (auto i = n.value_exact<std::int64_t>()) return *i;
  if (auto d = n.value_exact<double>()) return *d;
  if (auto b = n.value_exact<bool>()) return *b;
  if (auto d = n.value_exact<toml::date>()) return tomlText(*d);
  if (auto t = n.value_exact<toml::time>()) return tomlText(*t);
  if (auto dt = n.value_exact<toml::date_time>()) return tomlText(*dt);
  return nullptr;
}

}  // namespace

Result<std::optional<Json>> TomlTable::AsJson(std::string_view key) const {
  const toml::node* n = node(key);
  if (!n) return std::nullopt;
  // The key's full path is passed down, so what toJson marks is named from the document's root
  // even when this table is nested.
  return std::optional(toJson(*n, child(key), shared_->used));
}

}  // namespace zg
