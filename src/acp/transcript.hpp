#pragma once
// The model of one agent conversation: the user's prompts, the agent's streamed messages and
// thoughts, its tool calls and plan, and the editor's own notices, grown by session updates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "acp/protocol.hpp"

namespace zg::acp {

// The longest text an entry keeps; what goes beyond is cut and marked.
inline constexpr std::size_t MaxEntryBytes = 1048576;
inline constexpr std::string_view TruncatedMarker = "\n\u2026 (truncated)";

enum EntryKind { EntryUser, EntryAgent, EntryThought, EntryTool, EntryPlan, EntryNotice };

struct Entry {
  EntryKind Kind = EntryUser;
  // "You" on the user's own prompts, nothing on prompts the agent replays, the agent's name on
  // its messages and thoughts, the title of a tool call.
  std::string Speaker = {};
  std::string Text = {};  // a message, or a tool call's output
  std::string ToolCallID = {};
  std::string Status = {};
  std::string Detail = {};  // a tool call's input on one line
  std::vector<PlanEntry> Plan = {};
  // The terminals a tool call shows, by id, and the last lines they show now.
  std::vector<std::string> Terminals = {};
  std::vector<std::string> TerminalLines = {};

  friend bool operator==(const Entry&, const Entry&) = default;
};

class Transcript {
 public:
  // Applies one update; false when its kind is not one this editor understands (nothing
  // changes then).
  bool Apply(const Update& update);
  void AddUser(std::string speaker, std::string text);
  void AddNotice(std::string text);
  // What the agent's terminal of that id shows now, for the tool calls that embed it, now or
  // later.
  void SetTerminalLines(const std::string& id, std::vector<std::string> lines);

  void SetAgentName(std::string name) {
    ++revision_;
    agentName_ = std::move(name);
  }
  // Counts the changes, so a reader can tell that nothing changed without comparing entries.
  std::uint64_t Revision() const { return revision_; }
  const std::string& AgentName() const { return agentName_; }
  std::size_t Len() const { return entries_.size(); }
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  void closeRun() { open_ = false; }
  void chunk(EntryKind kind, std::string speaker, const Update& update);
  // A tool call: folded into the first entry of its id, or added as a new entry.
  void toolCall(const Update& update);
  void fold(Entry& entry, const Update& update);
  void plan(const Update& update);
  void showTerminals(Entry& entry) const;

  std::vector<Entry> entries_;
  std::string agentName_;
  std::uint64_t revision_ = 0;
  bool open_ = false;  // the last entry is a message still being streamed
  EntryKind openKind_ = EntryUser;
  // Tool call id to the first entry with it, and the last plan entry.
  std::unordered_map<std::string, std::size_t> tools_;
  std::optional<std::size_t> plan_;
  std::unordered_map<std::string, std::vector<std::string>> terminalLines_;
};

// Appends more to text and cuts the result to MaxEntryBytes and the marker when it is longer.
void AppendCapped(std::string& text, std::string_view more);

}  // namespace zg::acp
