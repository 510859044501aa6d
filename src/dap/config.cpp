/*
 * Reads a project's debug file into configurations, and writes a first one from the profile's
 * template. Load parses the text, decodes each table, refuses leftover keys and only then checks
 * the values, stopping at the first error with the file's path in front. Create and Load both take
 * the location from Path, so what one writes the other finds.
 */
#include "dap/config.hpp"

#include <set>

#include "platform/files.hpp"
#include "platform/toml.hpp"
#include "projectfile/fill.hpp"

namespace zg::dap {

const Error ErrExists = Error::Identity("dap: project debug configurations already exist");

namespace {

constexpr std::string_view fileName = "debug.toml";

// The command always comes first, even if empty; check() then reports that configuration as having
// no adapter.
std::vector<std::string> defaultAdapter(const profile::Profile& profile) {
  std::vector<std::string> line = {profile.Adapter.Command};
  line.insert(line.end(), profile.Adapter.Args.begin(), profile.Adapter.Args.end());
  return line;
}

// Each getter answers in two layers: a failure means the wrong type, an empty value means the key
// is absent. An absent request keeps the default "launch"; an absent name becomes "" and is left
// for check() to refuse.
Result<Configuration> decodeConfiguration(const TomlTable& table, const profile::Profile& profile) {
  Configuration c;
  auto name = table.String("name");
  if (!name) return Fail(name.error());
  c.Name = name->value_or("");
  auto request = table.String("request");
  if (!request) return Fail(request.error());
  if (*request) c.Request = **request;
  auto adapter = table.StringArray("adapter");
  if (!adapter) return Fail(adapter.error());
  // An empty array still counts as given, so `adapter = []` does not fall back to the profile and
  // is refused by check().
  if (*adapter) {
    c.Adapter = std::move(**adapter);
  } else {
    c.Adapter = defaultAdapter(profile);
    c.DefaultAdapter = true;
  }
  // The table's own type check first, so a string says "expected table".
  auto arguments = table.Table("arguments");
  if (!arguments) return Fail(arguments.error());
  // The Table call has already shown that the key is present and is a table, which is why neither
  // layer of this result is tested.
  if (*arguments) c.Arguments = std::move(*table.AsJson("arguments").value());
  return c;
}

// The first thing wrong with the configuration at position (from 1), if anything.
std::optional<Error> check(const Configuration& c, std::size_t position) {
  // The name comes first because the later messages quote it; only this one has to fall back on
  // the position.
  if (c.Name.empty()) return Errorf("configuration {} has no name", position);
  if (c.Adapter.empty() || c.Adapter.front().empty()) return Errorf("configuration {} has no adapter", Quote(c.Name));
  if (c.Request != "launch" && c.Request != "attach") {
    return Errorf("configuration {} has request {}; want \"launch\" or \"attach\"", Quote(c.Name), Quote(c.Request));
  }
  return std::nullopt;
}

}  // namespace

std::string Path(const std::string& projectDir, const profile::Profile& profile) {
  return JoinPath(JoinPath(projectDir, profile.ProjectDir()), fileName);
}

bool Exists(const std::string& projectDir, const profile::Profile& profile) {
  return IsRegularFile(Path(projectDir, profile));
}

Result<std::vector<Configuration>> Load(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = Path(projectDir, profile);
  auto text = ReadFile(path);
  if (!text) {
    if (Is(text.error(), ErrNotExist)) return std::vector<Configuration>{};
    return Fail(Wrapf(text.error(), "reading {}", path));
  }
  auto fail = [&](const Error& err) { return Fail(Wrapf(err, "reading {}", path)); };
  auto doc = ParseToml(*text);
  if (!doc) return fail(doc.error());
  auto tables = doc->TableArray("configuration");
  if (!tables) return fail(tables.error());
  std::vector<Configuration> configurations;
  for (const TomlTable& table : *tables) {
    auto c = decodeConfiguration(table, profile);
    if (!c) return fail(c.error());
    configurations.push_back(std::move(*c));
  }
  // Has to follow the decoding, since a key counts as used once it has been asked for. It also
  // comes before check(), so a misspelt "nmae" is named itself instead of being reported as a
  // missing name. Indexes are dropped: "configuration[0].adaptr" reads "configuration.adaptr".
  if (auto unused = doc->UnusedInFileOrder(); !unused.empty()) {
    return fail(Errorf("{} is not a key this file has", WithoutIndexes(unused.front())));
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < configurations.size(); ++i) {
    if (auto problem = check(configurations[i], i + 1)) return fail(*problem);
    // insert gives false in second when the name is already in the set.
    if (!seen.insert(configurations[i].Name).second) {
      return fail(Errorf("two configurations are called {}", Quote(configurations[i].Name)));
    }
  }
  return configurations;
}

projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = Path(projectDir, profile);
  if (Exists(projectDir, profile)) {
    // ErrExists goes in as the cause, so Is() finds it behind a message that also names the path.
    return {path, Error(fmt::format("{}: {}", ErrExists.Message(), path), ErrExists)};
  }
  std::string text = projectfile::FillTemplate(profile.Templates.Debug, {AdapterLine(profile)});
  if (auto written = projectfile::Write(path, text); !written) return {path, written.error()};
  return {path, std::nullopt};
}

std::string AdapterLine(const profile::Profile& profile) {
  std::string line;
  // The space is added only once the line holds something: "golo" and "dap" give "golo dap".
  for (const std::string& word : defaultAdapter(profile)) line += (line.empty() ? "" : " ") + word;
  return line;
}

}  // namespace zg::dap
