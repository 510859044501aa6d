/*
 * Builds the editor's profile for Golo, in which one program, golo, serves both as language server
 * ("golo lsp") and as debug adapter ("golo dap").
 */
#include "main/golo_profile.hpp"

#include "main/golo_templates.hpp"

namespace zg::golo {

profile::Profile GoloProfile() {
  profile::Profile p;
  p.Name = "Zarvo Golo";
  p.Slug = "zarvo-golo";
  p.Language = "Golo";
  p.ToolsMenu = "~G~olo";
  p.Server.Command = "golo";
  p.Server.Args = {"lsp"};
  p.Server.InstallHint = "get it from golo-lang.org";
  p.Server.Dirs = {"/usr/local/bin"};
  p.Adapter.Command = "golo";
  // Joined to the command, this fills the debug template's "(default: golo dap)".
  p.Adapter.Args = {"dap"};
  p.Adapter.InstallHint = "get it from golo-lang.org";
  p.Templates.Settings = std::string(settingsTemplate);
  p.Templates.Snippets = std::string(snippetsTemplate);
  p.Templates.Tools = std::string(toolsTemplate);
  p.Templates.Agents = std::string(agentsTemplate);
  p.Templates.Debug = std::string(debugTemplate);
  return p;
}

}  // namespace zg::golo
