/*
 * Reads code actions and commands from a server's JSON and writes commands back as JSON. The code
 * action reader tells a bare command from a full action by the type of "command" and hands the
 * former to the command reader. A member of the wrong type ends decoding with a DecodeError.
 */
#include "lsp/code_action.hpp"

namespace zg::lsp {

void from_json(const Json& j, Command& out) {
  decode::Object(j, "the command");
  out.Title = decode::String(j, "title");
  out.Name = decode::String(j, "command");
  const Json* arguments = decode::Member(j, "arguments");
  if (arguments && !arguments->is_array()) throw DecodeError("\"arguments\" is not a list");
  out.Arguments = arguments ? *arguments : Json();
}

void from_json(const Json& j, CodeAction& out) {
  decode::Object(j, "the code action");
  // Clears a reused object first, since absent optional members are skipped below and would
  // otherwise keep old values.
  out = CodeAction{};
  // A bare command has a "command" that is its name; an action's "command" is an object.
  if (const Json* command = decode::Member(j, "command"); command && command->is_string()) {
    // The whole object j is the command here, not its "command" member.
    from_json(j, out.Command.emplace());
    out.Title = out.Command->Title;
    return;
  }
  out.Title = decode::String(j, "title");
  out.Kind = decode::String(j, "kind");
  if (const Json* preferred = decode::Member(j, "isPreferred")) {
    if (!preferred->is_boolean()) throw DecodeError("\"isPreferred\" is not a boolean");
    out.IsPreferred = preferred->get<bool>();
  }
  if (const Json* disabled = decode::Member(j, "disabled")) out.Disabled = decode::String(decode::Object(*disabled, "\"disabled\""), "reason");
  out.Diagnostics = decode::List<Diagnostic>(j, "diagnostics");
  if (decode::Member(j, "edit")) out.Edit = decode::Value<WorkspaceEdit>(j, "edit");
  if (decode::Member(j, "command")) out.Command = decode::Value<lsp::Command>(j, "command");
}

Json ToJson(const Command& c) {
  Json out = {{"title", c.Title}, {"command", c.Name}};
  // Null stands for no arguments, so the key is left out.
  if (!c.Arguments.is_null()) out["arguments"] = c.Arguments;
  return out;
}

}  // namespace zg::lsp
