/*
 * Turns a highlight class into its name or theme key by using the enum value as an index into two
 * parallel tables, with a fallback for values past the end.
 */
#include "syntax/class.hpp"

#include <array>

namespace zg::syntax {

namespace {

// Both tables must follow the order of the Class enum. A new class needs an entry in each and a
// larger size.
constexpr std::array<std::string_view, 17> names = {
    "identifier", "keyword",  "type",     "builtin",     "constant", "function",
    "string",     "char",     "number",   "comment",     "operator", "punctuation",
    "heading",    "tag",      "attribute", "emphasis",   "link",
};

constexpr std::array<std::string_view, 17> styleKeys = {
    "syntax.identifier", "syntax.keyword",     "syntax.type",     "syntax.builtin",
    "syntax.constant",   "syntax.function",    "syntax.string",   "syntax.char",
    "syntax.number",     "syntax.comment",     "syntax.operator", "syntax.punctuation",
    "syntax.heading",    "syntax.tag",         "syntax.attribute", "syntax.emphasis",
    "syntax.link",
};

}  // namespace

std::string_view String(Class c) { return c < names.size() ? names[c] : "unknown"; }

std::string_view StyleKey(Class c) { return c < styleKeys.size() ? styleKeys[c] : styleKeys[0]; }

}  // namespace zg::syntax
