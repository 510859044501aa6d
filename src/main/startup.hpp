#pragma once
// Start-up: the modes chosen from the command line and the editing run with its way out.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/screen.hpp"
#include "profile/profile.hpp"

namespace zg::startup {

// Runs the program with the arguments after its name; returns the exit status.
int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Prints every available theme with its description or load error.
void ListThemes(const profile::Profile& profile, std::FILE* out);

// The directory handed to the language server as the project root.
std::string ProjectRoot(const profile::Profile& profile, const std::vector<std::string>& files);

// The editing run on an already created screen: settings, theme, application, files, loop.
// The screen is initialised here and always finalised before returning.
Result<void> Edit(Screen& screen, const profile::Profile& profile, const std::string& themeOption,
                  bool noLSP, const std::vector<std::string>& files, std::FILE* err);

}  // namespace zg::startup
