#pragma once
// The commented texts of the five project files a Golo project starts from.

#include <string_view>

namespace zg::golo {

// Two "%q" slots: the theme name and the autosave delay.
extern const std::string_view settingsTemplate;
// Two "%s" slots: the default snippet group and the user's snippets file.
extern const std::string_view snippetsTemplate;
// No slots.
extern const std::string_view toolsTemplate;
// "%[1]s": the project directory name; "%[2]s": the user's agents file.
extern const std::string_view agentsTemplate;
// "%[1]s": the default debug adapter's command line.
extern const std::string_view debugTemplate;

}  // namespace zg::golo
