/*
 * Carries the program from parsed arguments to exit status. Main deals with help, bad options and
 * the modes that only print or copy, and opens the terminal only when none of them applies. Edit
 * then loads the project, initialises the screen, runs the application and shuts down in a fixed
 * order: screen first, language server after. Errors travel up as results, and Main prints them.
 */
#include "main/startup.hpp"

#include <fmt/format.h>

#include "app/app.hpp"
#include "configrepo/configrepo.hpp"
#include "main/golo_profile.hpp"
#include "main/options.hpp"
#include "platform/child_groups.hpp"
#include "platform/files.hpp"
#include "platform/tty_screen.hpp"
#include "theme/theme.hpp"
#include "version/version.hpp"
#include "workspace/project.hpp"

namespace zg::startup {

namespace {

constexpr const char* programName = "zarvo-golo";

std::string projectDir() {
  std::string cwd = CurrentDir();
  return cwd.empty() ? "." : cwd;
}

}  // namespace

void ListThemes(const profile::Profile& profile, std::FILE* out) {
  std::string dir = profile.ThemeDir();
  for (const auto& name : theme::Available(dir)) {
    // A theme that fails to load gets a line with its error, and the listing goes on.
    auto loaded = theme::Load(name, dir);
    if (loaded) {
      fmt::print(out, "{:<16} {}\n", name, loaded->Description());
    } else {
      fmt::print(out, "{:<16} (cannot be loaded: {})\n", name, loaded.error().Message());
    }
  }
  if (!dir.empty()) fmt::print(out, "\nYour own themes go in {}\n", dir);
}

// Only the first file counts. For /w/shop/src/a.golo with a marker in /w/shop, the search tries
// /w/shop/src, then returns /w/shop. The nearest marker wins; without one the starting directory
// is the root.
std::string ProjectRoot(const profile::Profile& profile, const std::vector<std::string>& files) {
  std::string start;
  if (!files.empty()) {
    std::string abs = AbsolutePath(files.front());
    if (!abs.empty() && abs[0] == '/') start = DirName(abs);
  }
  if (start.empty()) start = projectDir();
  if (profile.RootMarkers.empty()) return start;
  for (std::string dir = start;; dir = DirName(dir)) {
    for (const auto& marker : profile.RootMarkers) {
      if (Exists(JoinPath(dir, marker))) return dir;
    }
    // Tested after the markers, so the topmost directory is searched too; without this stop the
    // loop would never end there.
    if (dir == "/" || dir == "." || DirName(dir) == dir) break;
  }
  return start;
}

Result<void> Edit(Screen& screen, const profile::Profile& profile, const std::string& themeOption,
                  bool noLSP, const std::vector<std::string>& files, std::FILE* err) {
  auto project = std::make_unique<workspace::Project>(projectDir(), profile);
  // Printed before the screen takes over the terminal. Bad settings do not stop the run.
  if (const auto& e = project->SettingsError()) fmt::print(err, "{}: {}\n", programName, e->Message());

  if (auto r = screen.Init(); !r) return Fail(Wrapf(r.error(), "initialising the terminal"));
  screen.EnableMouse();
  screen.EnablePaste();

  const std::string& projectTheme = project->Settings().Theme;
  // The command line beats the project's settings, which beat the default. The name is a copy,
  // since the project is handed to the application below.
  std::string themeName = !themeOption.empty() ? themeOption : !projectTheme.empty() ? projectTheme : theme::DefaultName;
  Result<void> result;
  {
    app::App application(screen, themeName, std::move(project));
    for (const auto& f : files) application.Open(f);
    // Restoring is tried only when no files were named; if it is off or fails, an empty file opens
    // instead.
    bool restored = files.empty() && application.project().Settings().RestoreDesktop &&
                    application.desktopState().Restore();
    if (files.empty() && !restored) application.NewFile();
    application.recovery().OfferLeftOver();
    Context languageToken = Context().WithCancel();
    if (!noLSP) application.StartLanguageServer(languageToken, ProjectRoot(profile, files));
    result = application.Run();
    // The terminal goes back first: a server slow to stop delays the end, never the screen. A
    // start still under way gives up before the stop, so the stop finds a server or none.
    screen.Fini();
    languageToken.Cancel();
    // Takes a fresh context, as languageToken is already cancelled.
    application.StopLanguageServer(Context());
  }
  return result;
}

int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  GuardChildGroups();
  cli::ParseOutcome parsed = cli::Parse(args);
  if (parsed.kind == cli::ParseOutcome::Help) {
    fmt::print(err, "{}", cli::Usage(programName));
    return 0;
  }
  if (parsed.kind == cli::ParseOutcome::Bad) {
    fmt::print(err, "{}\n{}", parsed.error, cli::Usage(programName));
    // Status 2 marks a bad command line, 1 a failure while working.
    return 2;
  }
  const cli::options& opts = parsed.opts;
  profile::Profile profile = golo::GoloProfile();

  // The order of these checks decides between modes given together: version, then themes, then
  // copying a configuration.
  if (opts.version) {
    fmt::print(out, "{} {}\n", profile.Name, version::Current().String());
    return 0;
  }
  if (opts.listThemes) {
    ListThemes(profile, out);
    return 0;
  }
  if (!opts.loadConfig.empty()) {
    auto copied = configrepo::Load(Context(), opts.loadConfig, ".", profile);
    if (!copied) {
      fmt::print(err, "{}: {}\n", programName, copied.error().Message());
      return 1;
    }
    fmt::print(out, "Copied {} from {}", copied->Dir, copied->Remote);
    if (!copied->Ref.empty()) fmt::print(out, " ({})", copied->Ref);
    fmt::print(out, ":\n");
    for (const auto& f : copied->Files) fmt::print(out, "  {}\n", f);
    return 0;
  }

  auto screen = TtyScreen::New();
  if (!screen) {
    fmt::print(err, "{}: opening the terminal: {}\n", programName, screen.error().Message());
    return 1;
  }
  auto result = Edit(**screen, profile, opts.theme, opts.noLSP, opts.files, err);
  if (!result) {
    fmt::print(err, "{}: {}\n", programName, result.error().Message());
    return 1;
  }
  return 0;
}

}  // namespace zg::startup
