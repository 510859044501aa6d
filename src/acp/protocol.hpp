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
// The error code of a request naming something the editor does not have, such as a terminal.
inline constexpr std::int64_t CodeResourceNotFound = -32002;

struct Implementation {
  std::string Name;
  std::string Title;    // optional
  std::string Version;  // may be missing from what agents send; always sent, even empty
  friend bool operator==(const Implementation&, const Implementation&) = default;
};

struct AuthMethod {
  std::string Id;
  std::string Name;
  std::string Description;
};

struct InitializeResult {
  std::int64_t ProtocolVersion = 0;
  Json AgentCapabilities;  // as received; null when absent
  Implementation AgentInfo;
  std::vector<AuthMethod> AuthMethods;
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
  std::string NewText;
  std::string TerminalID;  // of a "terminal" item
};

struct ToolCallUpdate {
  std::string ToolCallID;
  std::string Title;
  std::string Kind;
  std::string Status;
  Json RawInput;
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
Result<std::string> DecodeNewSessionResult(const Json& j);  // the session id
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

Json Encode(const Implementation& i);
Json Encode(const ContentBlock& b);
// A terminal's exit status: "exitCode" and "signal", each null when it does not apply (or,
// for the code, is not known).
Json Encode(const ExitStatus& s);

}  // namespace zg::acp
