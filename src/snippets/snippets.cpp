/*
 * Reads snippets from the user's file and the project's file, joins them into one list, and sorts
 * them into groups for a language. Load goes through loadFile for each path and then merge, where
 * a project snippet takes the place of a user snippet with the same group and name. Groups later
 * works on the joined list and filters by language only then. Create writes a project file from
 * the profile's template and refuses when one exists.
 */
#include "snippets/snippets.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "platform/toml.hpp"
#include "projectfile/fill.hpp"

namespace zg::snippets {

const Error ErrExists = Error::Identity("snippets: project snippets already exist");

namespace {

constexpr std::string_view fileName = "snippets.toml";

// A missing key and an empty string both give an empty text; only a value of the wrong type fails.
// The caller decides which fields may be empty.
Result<std::string> text(const TomlTable& table, std::string_view name) {
  auto key = table.KeyIgnoringCase(name);
  if (!key) return std::string();
  auto value = table.String(*key);
  if (!value) return Fail(value.error());
  return value->value_or("");
}

Result<Snippet> decodeSnippet(const TomlTable& table) {
  Snippet s;
  // Pairs each key with the field it fills, so the three texts share one lookup and one error
  // path.
  for (auto [name, into] : {std::pair{"name", &s.Name}, std::pair{"body", &s.Body},
                            std::pair{"group", &s.Group}}) {
    auto value = text(table, name);
    if (!value) return Fail(value.error());
    *into = std::move(*value);
  }
  if (auto key = table.KeyIgnoringCase("languages")) {
    auto languages = table.StringArray(*key);
    if (!languages) return Fail(languages.error());
    s.Languages = std::move(languages->value());
  }
  return s;
}

// The snippets of one file in file order; none when the file does not exist.
Result<std::vector<Snippet>> loadFile(const std::string& path) {
  // Adds the path to every error of this file, as Load reads two files and the message has to tell
  // them apart.
  auto fail = [&](const Error& err) { return Fail(Wrapf(err, "reading {}", path)); };
  auto bytes = ReadFile(path);
  if (!bytes) {
    // Having no snippet file is normal, so it gives an empty list and not an error.
    if (Is(bytes.error(), ErrNotExist)) return std::vector<Snippet>();
    return fail(bytes.error());
  }
  auto doc = ParseToml(*bytes);
  if (!doc) return fail(doc.error());
  std::vector<Snippet> out;
  auto key = doc->KeyIgnoringCase("snippet");
  if (!key) return out;
  auto tables = doc->TableArray(*key);
  if (!tables) return fail(tables.error());
  for (std::size_t i = 0; i < tables->size(); ++i) {
    auto s = decodeSnippet((*tables)[i]);
    if (!s) return fail(s.error());
    // Counts from 1 for the reader: a nameless second entry is reported as snippet 2. The name is
    // checked before the body because the body's message quotes it.
    if (s->Name.empty()) return fail(Errorf("snippet {} has no name", i + 1));
    if (s->Body.empty()) return fail(Errorf("snippet {} has no body", Quote(s->Name)));
    out.push_back(std::move(*s));
  }
  return out;
}

// A snippet with a known group and name replaces the old one where it stands; others go to the
// end. A and B merged with a new B and C give A, the new B, C. As into grows during the loop, a
// repeated snippet within one file also replaces the earlier one.
void merge(std::vector<Snippet>& into, std::vector<Snippet> more) {
  for (Snippet& s : more) {
    auto same = std::ranges::find_if(
        into, [&](const Snippet& old) { return old.Group == s.Group && old.Name == s.Name; });
    if (same != into.end()) {
      *same = std::move(s);
    } else {
      into.push_back(std::move(s));
    }
  }
}

}  // namespace

bool Snippet::appliesTo(std::string_view language) const {
  // No languages listed means the snippet applies everywhere; otherwise the name must match
  // exactly, including case.
  return Languages.empty() || std::ranges::find(Languages, language) != Languages.end();
}

// Groups appear in the order of their first snippet that applies, and snippets keep the list's
// order within them. A group with no applicable snippet does not appear at all.
std::vector<Group> List::Groups(std::string_view language) const {
  std::vector<Group> groups;
  for (const Snippet& s : snippets) {
    if (!s.appliesTo(language)) continue;
    std::string_view name = s.Group.empty() ? DefaultGroup : std::string_view(s.Group);
    auto group = std::ranges::find_if(groups, [&](const Group& g) { return g.Name == name; });
    // The iterator is taken from insert, since growing the vector can invalidate the one found
    // before.
    if (group == groups.end()) group = groups.insert(groups.end(), Group{std::string(name), {}});
    group->Snippets.push_back(s);
  }
  return groups;
}

std::string UserDir(const profile::Profile& profile) { return profile.SnippetDir(); }

std::string UserPath(const profile::Profile& profile) {
  std::string dir = UserDir(profile);
  // An empty path stands for having no user directory. Joining regardless would give a bare file
  // name, which would be looked up in the working directory.
  return dir.empty() ? std::string() : JoinPath(dir, fileName);
}

std::string ProjectPath(const std::string& projectDir, const profile::Profile& profile) {
  return JoinPath(JoinPath(projectDir, profile.ProjectDir()), fileName);
}

bool Exists(const std::string& projectDir, const profile::Profile& profile) {
  return IsRegularFile(ProjectPath(projectDir, profile));
}

Result<List> Load(const std::string& projectDir, const profile::Profile& profile) {
  List list;
  // The order matters: the user's file comes first, so that merging the project's file after it
  // lets the project win.
  for (const std::string& path : {UserPath(profile), ProjectPath(projectDir, profile)}) {
    if (path.empty()) continue;
    auto loaded = loadFile(path);
    // One file that cannot be read or decoded fails the whole load; the snippets of the other are
    // not returned.
    if (!loaded) return Fail(loaded.error());
    merge(list.snippets, std::move(*loaded));
  }
  return list;
}

projectfile::Created Create(const std::string& projectDir, const profile::Profile& profile) {
  std::string path = ProjectPath(projectDir, profile);
  if (Exists(projectDir, profile)) {
    return {path, Error(fmt::format("{}: {}", ErrExists.Message(), path), ErrExists)};
  }
  std::string user = UserPath(profile);
  // Fills in the default group's name and then the place of the user's own file, or the NoUserDir
  // text when there is none.
  std::string text = projectfile::FillTemplate(profile.Templates.Snippets,
                                               {DefaultGroup, user.empty() ? NoUserDir : user});
  if (auto written = projectfile::Write(path, text); !written) return {path, written.error()};
  return {path, std::nullopt};
}

}  // namespace zg::snippets
