/*
 * Copies a snippet's body line by line, putting the cursor line's leading blanks and tabs before
 * the later lines.
 */
#include "snippets/indent.hpp"

namespace zg::snippets {

std::string Indented(std::string_view body, std::string_view cursorLine) {
  // A line of blanks only has no other character, so all of it is the indentation.
  std::string_view indent = cursorLine.substr(0, cursorLine.find_first_not_of(" \t"));
  if (indent.empty()) return std::string(body);
  std::string out;
  std::size_t lf = body.find('\n');
  out.append(body.substr(0, lf));
  while (lf != std::string_view::npos) {
    body.remove_prefix(lf + 1);
    lf = body.find('\n');
    std::string_view line = body.substr(0, lf);
    out += '\n';
    if (!line.empty() && line != "\r") out.append(indent);
    out.append(line);
  }
  return out;
}

}  // namespace zg::snippets
