/*
 * Loads a project's tools from its TOML file and creates that file from the profile's template.
 * Load reads the text and passes it to decode, along with a list that already holds the default
 * menu. For each table decodeTool copies the fields, check validates them, and only then is an
 * empty menu replaced. The first error ends the load, so a caller gets either the full list or
 * none of it.
 */
#include "tools/tools_file.hpp"

#include <algorithm>
#include <optional>

#include "platform/files.hpp"
#include "platform/toml.hpp"

namespace zg::tools {

// Create puts this identity behind a message that also names the path, so callers should match it
// with Is and not by text.
const Error ErrExists = Error::Identity("tools: project tools already exist");

namespace {

constexpr std::string_view fileName = "tools.toml";

// The string under the key spelt like name in any case; empty when absent.
Result<std::string> field(const TomlTable& table, std::string_view name) {
  auto key = table.KeyIgnoringCase(name);
  if (!key) return std::string();
  // A value of another type is an error, while an absent one becomes the empty string.
  auto value = table.String(*key);
  if (!value) return Fail(value.error());
  return value->value_or("");
}

Result<Tool> decodeTool(const TomlTable& table) {
  Tool tool;
  // The order matters when several values have the wrong type: the first in this list is the one
  // reported.
  for (auto [name, into] : {std::pair{"name", &tool.Name}, std::pair{"command", &tool.Command},
                            std::pair{"output", &tool.Output}, std::pair{"menu", &tool.Menu}}) {
    auto value = field(table, name);
    if (!value) return Fail(value.error());
    *into = std::move(*value);
  }
  return tool;
}

// The first thing wrong with the tool at position (from 1), if anything.
std::optional<Error> check(const Tool& tool, std::size_t position) {
  if (tool.Name.empty()) return Errorf("tool {} has no name", position);
  if (tool.Command.empty()) return Errorf("tool {} has no command", Quote(tool.Name));
  // The comparison is exact, so "Terminal" is refused although keys may be spelt in any case.
  if (!tool.Output.empty() && std::ranges::find(outputs, tool.Output) == outputs.end()) {
    return Errorf("tool {} has output {}; want one of {}, {}, {}", Quote(tool.Name),
                  Quote(tool.Output), outputs[0], outputs[1], outputs[2]);
  }
  // Only the error is of interest here. Checking now means a loaded tool never takes the fallbacks
  // in Placeholders and Fill for unparseable commands.
  if (auto parsed = parsePlaceholders(tool.Command); !parsed) {
    return Wrapf(parsed.error(), "tool {}", Quote(tool.Name));
  }
  return std::nullopt;
}

Result<List> decode(const std::string& path, std::string_view text, List list) {
  auto fail = [&](const Error& err) { return Fail(Wrapf(err, "reading {}", path)); };
  auto doc = ParseToml(text);
  if (!doc) return fail(doc.error());
  auto key = doc->KeyIgnoringCase("tool");
  if (!key) return list;
  auto tables = doc->TableArray(*key);
  if (!tables) return fail(tables.error());
  for (std::size_t i = 0; i < tables->size(); ++i) {
    auto tool = decodeTool((*tables)[i]);
    if (!tool) return fail(tool.error());
    if (auto problem = check(*tool, i + 1)) return fail(*problem);
    // After this no loaded tool has an empty menu, which lets In and MenuNames compare Menu
    // directly.
    if (tool->Menu.empty()) tool->Menu = list.defaultMenu;
    list.tools.push_back(std::move(*tool));
  }
  return list;
}

}  // namespace

std::vector<Tool> List::In(std::string_view menu) const {
  std::vector<Tool> out;
  std::ranges::copy_if(tools, std::back_inserter(out), [&](const Tool& t) { return t.Menu == menu; });
  return out;
}

std::vector<std::string> List::MenuNames() const {
  // Starting with the default menu keeps it first and present even when there are no tools.
  std::vector<std::string> names = {defaultMenu};
  for (const Tool& t : tools) {
    if (std::ranges::find(names, t.Menu) == names.end()) names.push_back(t.Menu);
  }
  return names;
}

std::string DefaultMenuName(const profile::Profile& profile) {
  std::string name = profile.ToolsMenu;
  // "~G~olo" becomes "Golo", the form in which tools name their menu.
  std::erase(name, '~');
  return name;
}

std::string Path(const std::string& projectDir, const profile::Profile& profile) {
  return JoinPath(JoinPath(projectDir, profile.ProjectDir()), fileName);
}

bool Exists(const std::string& projectDir, const profile::Profile& profile) {
  return IsRegularFile(Path(projectDir, profile));
}

Result<List> Load(const std::string& projectDir, const profile::Profile& profile) {
  List list;
  list.defaultMenu = DefaultMenuName(profile);
  std::string path = Path(projectDir, profile);
  auto text = ReadFile(path);
  if (!text) {
    // Only a file that does not exist means no tools; other read failures are reported.
    if (Is(text.error(), ErrNotExist)) return list;
    return Fail(Wrapf(text.error(), "reading {}", path));
  }
  return decode(path, *text, std::move(list));
}

projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = Path(projectDir, profile);
  if (Exists(projectDir, profile)) {
    return {path, Error(fmt::format("{}: {}", ErrExists.Message(), path), ErrExists)};
  }
  if (auto written = projectfile::Write(path, profile.Templates.Tools); !written) {
    return {path, written.error()};
  }
  return {path, std::nullopt};
}

}  // namespace zg::tools
