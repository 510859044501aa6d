// The way out after a hang-up or a request to end: every modified document is written to a file
// of its own, so that nothing typed is lost, and the process then ends by that signal. A crash
// never comes here: the buffers may be what broke, and the loop's thread may be the one that
// crashed; its handlers only give the terminal back and end the children.

#include <cstdio>

#include "app/app.hpp"
#include "platform/child_groups.hpp"

namespace zg::app {

namespace {

// The first of base, base.1, base.2, … that names nothing yet.
std::string unusedName(const std::string& base) {
  std::string name = base;
  for (int n = 1; Exists(name); ++n) name = fmt::format("{}.{}", base, n);
  return name;
}

Result<std::string> keep(const std::string& base, std::string_view text) {
  std::string name = unusedName(base);
  AtomicWriteOptions options;
  options.newFileMode = 0600;  // the text may be private whatever the original's mode
  options.followLinks = false;
  if (auto written = WriteFileAtomic(name, text, options); !written) return Fail(written.error());
  return name;
}

}  // namespace

std::vector<std::string> App::emergencySave() {
  std::vector<std::string> report;
  std::string home = GetEnv("HOME");
  for (const auto& doc : documents_->All()) {
    if (!doc->Modified()) continue;
    std::string path = doc->Untitled() ? "" : AbsolutePath(doc->Buffer().Path());
    std::string text = doc->Buffer().Text();
    // Beside the file, untitled text in the directory the editor was started in; the home
    // directory when that cannot be written.
    std::string name = path.empty() ? profile_.Slug + "-untitled.save" : BaseName(path) + ".save";
    auto kept = keep(path.empty() ? JoinPath(projectDir_, name) : path + ".save", text);
    if (!kept && !home.empty()) kept = keep(JoinPath(home, name), text);
    if (kept) {
      report.push_back(fmt::format("{}: unsaved changes kept in {}", profile_.Slug, *kept));
    } else {
      report.push_back(fmt::format("{}: the unsaved changes of {} are lost: {}", profile_.Slug,
                                   path.empty() ? "Untitled" : path, kept.error().Message()));
    }
  }
  return report;
}

void App::endBySignal(int signal) {
  auto report = emergencySave();
  screen_.Fini();
  for (const auto& line : report) fmt::print(stderr, "{}\n", line);
  std::fflush(stderr);
  // The journals end as the saves do, so that the next start finds the same text in both and
  // asks about it once.
  recovery_.Keeper().Flush();
  stateWriter_.Flush();
  ExitBySignal(signal);
}

}  // namespace zg::app
