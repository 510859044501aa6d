/*
 * Turns the acp.toml files of the user and of a project into one list of agents, and writes a
 * project's own file from a template. Load reads the user's file and then the project's, each
 * through readFile, which parses, decodes and checks a file before handing on its agents. The
 * first error ends the load, so a caller gets the whole merged list or none of it. Create stands
 * apart from this and shares just the paths.
 */
#include "acp/agent.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "platform/files.hpp"
#include "platform/toml.hpp"
#include "platform/unicode.hpp"
#include "projectfile/fill.hpp"

namespace zg::acp {

const Error ErrExists = Error::Identity("acp: project agents already exist");

namespace {

constexpr std::string_view fileName = "acp.toml";

// An absent key leaves an empty value and is no error here. Whether name and command may be empty
// is decided in readFile, which knows the agent's position in the file.
Result<Agent> decodeAgent(const TomlTable& table) {
  Agent agent;
  for (auto [key, into] : {std::pair{"name", &agent.Name}, std::pair{"command", &agent.Command},
                           std::pair{"cwd", &agent.Cwd}}) {
    auto value = table.String(key);
    if (!value) return Fail(value.error());
    *into = value->value_or("");
  }
  auto args = table.StringArray("args");
  if (!args) return Fail(args.error());
  agent.Args = args->value_or(std::vector<std::string>{});
  auto env = table.Table("env");
  if (!env) return Fail(env.error());
  if (*env) {
    for (const std::string& name : (*env)->Keys()) {
      auto value = (*env)->String(name);
      if (!value) return Fail(value.error());
      // The names come from this same table's Keys(), so the lookup finds a value and the inner
      // optional needs no check.
      agent.Env.emplace_back(name, **value);
    }
  }
  return agent;
}

// The agents of one file, checked. A missing file has none.
Result<std::vector<Agent>> readFile(const std::string& path) {
  auto text = ReadFile(path);
  if (!text) {
    if (Is(text.error(), ErrNotExist)) return std::vector<Agent>{};
    return Fail(Wrapf(text.error(), "reading {}", path));
  }
  auto fail = [&](const Error& err) { return Fail(Wrapf(err, "reading {}", path)); };
  auto doc = ParseToml(*text);
  if (!doc) return fail(doc.error());
  auto tables = doc->TableArray("agent");
  if (!tables) return fail(tables.error());
  std::vector<Agent> agents;
  for (const TomlTable& table : *tables) {
    auto agent = decodeAgent(table);
    if (!agent) return fail(agent.error());
    agents.push_back(std::move(*agent));
  }
  // This has to come after the decoding, since a key counts as used once it has been asked for.
  // Names under env are each asked for, so none of them is refused here.
  if (auto unused = doc->UnusedInFileOrder(); !unused.empty()) {
    return fail(Errorf("{} is not a key this file has", WithoutIndexes(unused.front())));
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < agents.size(); ++i) {
    const Agent& agent = agents[i];
    if (agent.Name.empty()) return fail(Errorf("agent {} has no name", i + 1));
    if (agent.Command.empty()) return fail(Errorf("agent {} has no command", Quote(agent.Name)));
  }
  // A separate pass, so a missing name or command anywhere in the file is reported before a
  // doubled name, even one further up.
  for (const Agent& agent : agents) {
    if (!seen.insert(agent.Name).second) return fail(Errorf("two agents are called {}", Quote(agent.Name)));
  }
  return agents;
}

}  // namespace

std::string Agent::CommandLine() const {
  std::string line = Command + " ";
  for (std::size_t i = 0; i < Args.size(); ++i) {
    if (i > 0) line += ' ';
    line += Args[i];
  }
  return std::string(unicode::TrimSpace(line));
}

std::string UserPath(const profile::Profile& profile) {
  std::string dir = profile.UserDir();
  return dir.empty() ? std::string() : JoinPath(dir, fileName);
}

std::string ProjectPath(const std::string& projectDir, const profile::Profile& profile) {
  return JoinPath(JoinPath(projectDir, profile.ProjectDir()), fileName);
}

bool Exists(const std::string& projectDir, const profile::Profile& profile) {
  return IsRegularFile(ProjectPath(projectDir, profile));
}

Result<std::vector<Agent>> Load(const std::string& projectDir, const profile::Profile& profile) {
  std::vector<Agent> result;
  for (const std::string& path : {UserPath(profile), ProjectPath(projectDir, profile)}) {
    if (path.empty()) continue;
    auto agents = readFile(path);
    if (!agents) return Fail(agents.error());
    for (Agent& agent : *agents) {
      // Names are unique within a file, so a match here comes from the user's file. The whole
      // agent is replaced in its place, with no field carried over: user a, b and project b, c
      // give a, the project's b, c.
      auto same = std::ranges::find(result, agent.Name, &Agent::Name);
      if (same != result.end()) {
        *same = std::move(agent);
      } else {
        result.push_back(std::move(agent));
      }
    }
  }
  return result;
}

projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = ProjectPath(projectDir, profile);
  if (Exists(projectDir, profile)) {
    return {path, Error(fmt::format("{}: {}", ErrExists.Message(), path), ErrExists)};
  }
  std::string user = UserPath(profile);
  // This text only fills the template; no file is opened under it.
  if (user.empty()) user = "(no configuration directory on this system)";
  std::string text = projectfile::FillTemplate(profile.Templates.Agents, {profile.ProjectDir(), user});
  if (auto written = projectfile::Write(path, text); !written) return {path, written.error()};
  return {path, std::nullopt};
}

std::string WorkingDir(const std::string& projectDir, const Agent& agent) {
  if (agent.Cwd.empty()) return projectDir;
  if (agent.Cwd.front() == '/') return agent.Cwd;
  return CleanPath(JoinPath(projectDir, agent.Cwd));
}

}  // namespace zg::acp
