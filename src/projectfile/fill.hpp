#pragma once
// Filling the templates project files are made from. A template is the file's complete text
// with printf-like slots: "%s" takes the next value as it is, "%q" the next value as a TOML
// string in double quotes, "%[n]s" and "%[n]q" the n-th value (counted from 1, and the value
// after it is the next one), "%%" is a "%". Every other "%", and a slot without a value, stays
// as written, so templates may hold ordinary text such as "x % 2".

#include <initializer_list>
#include <string>
#include <string_view>

namespace zg::projectfile {

std::string FillTemplate(std::string_view text, std::initializer_list<std::string_view> values);

// value as a TOML basic string: in double quotes, with tab, line feed and carriage return as
// \t, \n and \r, other control characters as \uXXXX, and quotes and backslashes escaped.
std::string QuoteBasicString(std::string_view value);

}  // namespace zg::projectfile
