/*
 * Finds a MIME type for a path by its extension and turns a path into a file URI. MimeType tries
 * the built-in table first and turns to the system's table only on a miss, so common extensions
 * get the same answer on any host. The system's table is read once, on first need, and shared by
 * later calls.
 */
#include "acp/mime.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/unicode.hpp"

namespace zg::acp {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> known = {{
    {".go", "text/x-go"},
    {".rs", "text/x-rust"},
    {".py", "text/x-python"},
    {".mbt", "text/x-moonbit"},
    {".golo", "text/x-golo"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".ts", "text/typescript"},
    {".md", "text/markdown"},
    {".toml", "application/toml"},
    {".yaml", "application/yaml"},
    {".yml", "application/yaml"},
    {".json", "application/json"},
    {".sh", "text/x-shellscript"},
    {".txt", "text/plain"},
}};

// The first file that can be read is used alone; the tables are not merged. The static keeps the
// result, even an empty one, so a file changed later is not seen while the process runs.
const std::map<std::string, std::string, std::less<>>& systemTypes() {
  static const auto types = [] {
    for (const char* file : {"/etc/mime.types", "/etc/apache2/mime.types", "/etc/apache/mime.types",
                             "/etc/httpd/conf/mime.types"}) {
      if (auto text = ReadFile(file)) return ParseMimeTypes(*text);
    }
    return std::map<std::string, std::string, std::less<>>{};
  }();
  return types;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::map<std::string, std::string, std::less<>> ParseMimeTypes(std::string_view text) {
  std::map<std::string, std::string, std::less<>> types;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a newline gives npos, which takes the rest as the line and ends the
    // loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::string type;
    for (std::size_t i = 0; i < line.size();) {
      while (i < line.size() && isBlank(line[i])) ++i;
      std::size_t start = i;
      while (i < line.size() && !isBlank(line[i])) ++i;
      // No word was found, so only blanks were left on the line.
      if (start == i) break;
      std::string_view word = line.substr(start, i - start);
      if (type.empty()) {
        type = word;
      } else {
        // emplace leaves an extension already present as it is, which makes the first line win.
        types.emplace("." + unicode::ToLower(word), type);
      }
    }
  }
  return types;
}

std::string MimeType(std::string_view path) {
  std::string base = BaseName(path);
  // The last point counts: "a.tar.gz" looks up ".gz", and ".profile" is all extension.
  std::size_t dot = base.rfind('.');
  if (dot == std::string::npos) return "text/plain";
  std::string ext = unicode::ToLower(std::string_view(base).substr(dot));
  for (const auto& [e, type] : known) {
    if (e == ext) return std::string(type);
  }
  const auto& types = systemTypes();
  auto found = types.find(ext);
  if (found == types.end()) return "text/plain";
  std::string_view type = found->second;
  // Parameters are cut off, so "text/html;level=1" gives "text/html".
  type = type.substr(0, type.find(';'));
  type = unicode::TrimSpace(type);
  return type.empty() ? "text/plain" : std::string(type);
}

std::string FileURI(std::string_view path) {
  std::string uri = "file://";
  // Unsigned, so that bytes from 0x80 up format as two hex digits.
  for (unsigned char c : path) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  return uri;
}

}  // namespace zg::acp
