#pragma once
// The Agent Client Protocol's records as the editor uses them. Decoding ignores members it does
// not know and treats missing or null members as empty, but refuses a member of the wrong type;
// encoding leaves out the members that are optional and empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/json.hpp"
#include "platform/process.hpp"

namespace zg::acp {

// The protocol version this editor speaks.
inline constexpr std::int64_t ProtocolVersion = 1;
// The error code of a request naming something the editor does not have, such as a terminal
// or a file.
inline constexpr std::int64_t CodeResourceNotFound = -32002;
// The error code of an agent that wants the user logged in before it goes on.
inline constexpr std::int64_t CodeAuthRequired = -32000;

struct Implementation {
  std::string Name;
  std::string Title;    // optional
  std::string Version;  // may be missing from what agents send; always sent, even empty
  friend bool operator==(const Implementation&, const Implementation&) = default;
};

// One way the agent can log the user in.
struct AuthMethod {
  std::string Id;
  std::string Name;
  std::string Description;
  // "agent" (the agent logs in itself when asked to), "env_var" (the user sets a variable in
  // the agent's environment) or "terminal" (the user runs the agent's command with Args).
  std::string Type = "agent";
  std::vector<std::string> Vars;  // of an "env_var" method
  std::vector<std::string> Args;  // of a "terminal" method
  friend bool operator==(const AuthMethod&, const AuthMethod&) = default;
};

// What the agent says it can do with sessions besides opening new ones.
struct SessionAbilities {
  bool Load = false;    // session/load: reopen, replaying the conversation
  bool List = false;    // session/list
  bool Resume = false;  // session/resume: reopen without replay
};

struct InitializeResult {
  std::int64_t ProtocolVersion = 0;
  Json AgentCapabilities;  // as received; null when absent
  Implementation AgentInfo;
  std::vector<AuthMethod> AuthMethods;
};

// A mode the agent can work in, or a model it can use.
struct SessionMode {
  std::string Id;
  std::string Name;
  std::string Description;
  friend bool operator==(const SessionMode&, const SessionMode&) = default;
};

struct ModeState {
  std::string Current;
  std::vector<SessionMode> Available;
  friend bool operator==(const ModeState&, const ModeState&) = default;
};

// One value a select option can take; Group names the group it is listed under, if any.
struct ConfigChoice {
  std::string Value;
  std::string Name;
  std::string Description;
  std::string Group;
  friend bool operator==(const ConfigChoice&, const ConfigChoice&) = default;
};

// A configuration option of a session: a select among Choices, or a boolean.
struct ConfigOption {
  std::string Id;
  std::string Name;
  std::string Description;
  std::string Category;  // "mode", "model", "thought_level", ... or empty
  std::string Type;      // "select" or "boolean"
  std::string Current;   // the current value of a select
  bool On = false;       // the current value of a boolean
  std::vector<ConfigChoice> Choices;
  friend bool operator==(const ConfigOption&, const ConfigOption&) = default;
  // The name of the current choice, or of the value when no choice has it.
  std::string CurrentName() const;
};

// What opening, loading or resuming a session tells of it. Members the agent did not send stay
// empty; one that does not decode is left out rather than failing the session.
struct SessionSetup {
  std::string SessionID;
  std::optional<ModeState> Modes;
  std::optional<std::vector<ConfigOption>> ConfigOptions;
  std::optional<ModeState> Models;  // the older "models" member
};

// A conversation the agent keeps, as session/list tells it.
struct SessionInfo {
  std::string SessionID;
  std::string Cwd;
  std::string Title;
  std::string UpdatedAt;
  friend bool operator==(const SessionInfo&, const SessionInfo&) = default;
};

struct ListSessionsResult {
  std::vector<SessionInfo> Sessions;
  std::string NextCursor;
};

struct EmbeddedResource {
  std::string URI;
  std::string MimeType;
  std::string Text;
  friend bool operator==(const EmbeddedResource&, const EmbeddedResource&) = default;
};

struct ContentBlock {
  std::string Type;  // "text", "resource", "resource_link", "image", ...
  std::string Text;
  std::string URI;
  std::string Name;
  std::string MimeType;
  std::optional<EmbeddedResource> Resource;
  friend bool operator==(const ContentBlock&, const ContentBlock&) = default;
};

struct PlanEntry {
  std::string Content;
  std::string Priority;
  std::string Status;  // "pending", "in_progress", "completed"
  friend bool operator==(const PlanEntry&, const PlanEntry&) = default;
};

struct Command {
  std::string Name;
  std::string Description;
  std::optional<std::string> InputHint;  // set when the command takes input; the hint may be empty
  friend bool operator==(const Command&, const Command&) = default;
};

// One session/update; which members mean something depends on SessionUpdate, the kind.
struct Update {
  std::string SessionUpdate = {};
  Json Content = {};  // as received: one content block, or a tool call's list of contents
  std::string ToolCallID = {};
  std::string Title = {};
  std::string Kind = {};
  std::string Status = {};
  Json RawInput = {};  // as received
  std::vector<PlanEntry> Entries = {};
  std::vector<Command> AvailableCommands = {};
  std::int64_t Used = 0;
  std::int64_t Size = 0;
  std::string CurrentModeID = {};  // of a current_mode_update
  Json ConfigOptions = {};         // of a config_option_update, as received
  Json Locations = {};             // of a tool call, as received
};

struct SessionNotification {
  std::string SessionID;
  acp::Update Update;
};

struct ToolCallContent {
  std::string Type;  // "content", "diff", "terminal", ...
  ContentBlock Content;
  std::string Path;
  std::string OldText;
  bool HasOldText = false;  // a diff without old text creates its file
  std::string NewText;
  std::string TerminalID;  // of a "terminal" item
};

// A place a tool call touches.
struct Location {
  std::string Path;
  std::optional<std::int64_t> Line;  // from 0
  friend bool operator==(const Location&, const Location&) = default;
};

struct ToolCallUpdate {
  std::string ToolCallID;
  std::string Title;
  std::string Kind;
  std::string Status;
  Json RawInput;
  Json Content;    // as received: a list of tool call contents
  Json Locations;  // as received
  // The same as a session update of kind "tool_call_update".
  acp::Update AsUpdate() const;
};

struct PermissionOption {
  std::string OptionID;
  std::string Name;
  std::string Kind;  // "allow_once", "allow_always", "reject_once", "reject_always"
  friend bool operator==(const PermissionOption&, const PermissionOption&) = default;
};

struct RequestPermissionParams {
  std::string SessionID;
  ToolCallUpdate ToolCall;
  std::vector<PermissionOption> Options;
};

struct ReadTextFileParams {
  std::string SessionID;
  std::string Path;
  std::optional<std::int64_t> Line;   // from 1
  std::optional<std::int64_t> Limit;  // a number of lines
};

struct WriteTextFileParams {
  std::string SessionID;
  std::string Path;
  std::string Content;
};

struct EnvVariable {
  std::string Name;
  std::string Value;
  friend bool operator==(const EnvVariable&, const EnvVariable&) = default;
};

struct CreateTerminalParams {
  std::string SessionID;
  std::string Command;
  std::vector<std::string> Args;
  std::vector<EnvVariable> Env;
  std::string Cwd;
  std::optional<std::int64_t> OutputByteLimit;  // never negative
};

// The parameters of the requests about one terminal: output, wait_for_exit, kill, release.
struct TerminalParams {
  std::string SessionID;
  std::string TerminalID;
};

// Decoders: the error names the member that does not fit ("update.used: expected an integer,
// not a string").
Result<InitializeResult> DecodeInitializeResult(const Json& j);
// The result of session/new (which must hold the id), session/load or session/resume.
Result<SessionSetup> DecodeSessionSetup(const Json& j);
// A list of configuration options; options that do not decode are left out.
std::vector<ConfigOption> DecodeConfigOptions(const Json& j);
Result<ListSessionsResult> DecodeListSessionsResult(const Json& j);
Result<std::vector<Location>> DecodeLocations(const Json& j);
Result<std::string> DecodePromptResult(const Json& j);      // the stop reason
Result<SessionNotification> DecodeSessionNotification(const Json& j);
Result<ContentBlock> DecodeContentBlock(const Json& j);
Result<std::vector<ToolCallContent>> DecodeToolCallContents(const Json& j);
Result<RequestPermissionParams> DecodeRequestPermissionParams(const Json& j);
Result<ReadTextFileParams> DecodeReadTextFileParams(const Json& j);
Result<WriteTextFileParams> DecodeWriteTextFileParams(const Json& j);
Result<CreateTerminalParams> DecodeCreateTerminalParams(const Json& j);
Result<TerminalParams> DecodeTerminalParams(const Json& j);
// Whether agentCapabilities.promptCapabilities.embeddedContext is true; false for capabilities
// that do not decode.
bool EmbedsContext(const Json& agentCapabilities);
// loadSession and sessionCapabilities.list and .resume; nothing for capabilities that do not
// decode.
SessionAbilities Abilities(const Json& agentCapabilities);

Json Encode(const Implementation& i);
Json Encode(const ContentBlock& b);
// A terminal's exit status: "exitCode" and "signal", each null when it does not apply (or,
// for the code, is not known).
Json Encode(const ExitStatus& s);

}  // namespace zg::acp
