#pragma once
// The model of one agent conversation: the user's prompts, the agent's streamed messages and
// thoughts, its tool calls with their diffs and its plan, and the editor's own notices, grown
// by session updates.
//
// A conversation may run to hundreds of thousands of tool calls, so what it keeps is bounded:
// only the latest keptToolOutputs tool calls keep their output and diffs (older ones collapse
// to their headings), and past MaxEntries entries the oldest are dropped, a notice standing in
// their place. Readers keep a copy that Refresh brings up to date with only what changed.

#include <cstddef>
#include <cstdint>
#include <deque>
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
// How many entries a transcript keeps, and how many tool calls keep their output.
inline constexpr std::size_t MaxEntries = 10000;
inline constexpr std::size_t keptToolOutputs = 500;

enum EntryKind { EntryUser, EntryAgent, EntryThought, EntryTool, EntryPlan, EntryNotice };

// A change a tool call makes to one file; no OldText for a file it creates.
struct FileDiff {
  std::string Path;
  std::optional<std::string> OldText;
  std::string NewText;
  friend bool operator==(const FileDiff&, const FileDiff&) = default;
};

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
  // The files a tool call changes, each once.
  std::vector<FileDiff> Diffs = {};

  friend bool operator==(const Entry&, const Entry&) = default;
};

// A reader's copy of a transcript. Refresh keeps it equal to the transcript's entries and tells
// which of them changed.
struct TranscriptCopy {
  std::uint64_t Revision = 0;  // of the transcript at the last refresh; 0 before the first
  std::uint64_t Dropped = 0;   // entries dropped before Entries[0]: its number in the conversation
  std::vector<Entry> Entries;
  std::string AgentName;
  // Positions in Entries that the last refresh changed or added, ascending (entries dropped
  // from the front count from what is left); all of them when the agent was renamed or the
  // transcript cleared (Reset is then set).
  std::vector<std::size_t> Changed;
  bool Reset = false;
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
  // Forgets every entry, for a conversation reopened in its place.
  void Clear();

  void SetAgentName(std::string name) {
    ++revision_;
    renamed_ = revision_;
    agentName_ = std::move(name);
  }
  // Counts the changes, so a reader can tell that nothing changed without comparing entries.
  std::uint64_t Revision() const { return revision_; }
  const std::string& AgentName() const { return agentName_; }
  std::size_t Len() const { return entries_.size(); }
  // A copy of the entries.
  std::vector<Entry> Entries() const { return {entries_.begin(), entries_.end()}; }
  // Brings copy up to date, copying only the entries changed since its revision.
  void Refresh(TranscriptCopy& copy) const;

 private:
  // The entry at a number of the conversation, or nullptr once it was dropped.
  Entry* at(std::uint64_t number);
  Entry& add(Entry entry);
  void touch(std::uint64_t number);
  void closeRun() { open_ = false; }
  void chunk(EntryKind kind, std::string speaker, const Update& update);
  // A tool call: folded into the first entry of its id, or added as a new entry.
  void toolCall(const Update& update);
  void fold(Entry& entry, const Update& update);
  void plan(const Update& update);
  void showTerminals(Entry& entry) const;
  void collapseOldTools();
  void dropOldEntries();

  std::deque<Entry> entries_;
  std::deque<std::uint64_t> changedAt_;  // the revision that last changed each entry
  std::uint64_t dropped_ = 0;  // the number of entries_[0] in the conversation
  std::string agentName_;
  std::uint64_t revision_ = 0;
  std::uint64_t renamed_ = 0;  // the revision that renamed the agent or cleared the entries
  bool open_ = false;          // the last entry is a message still being streamed
  EntryKind openKind_ = EntryUser;
  // Tool call id to the number of the first entry with it, and the last plan entry.
  std::unordered_map<std::string, std::uint64_t> tools_;
  std::optional<std::uint64_t> plan_;
  // Tool calls that still keep their output, oldest first.
  std::deque<std::uint64_t> withOutput_;
  std::unordered_map<std::string, std::vector<std::string>> terminalLines_;
};

// Appends more to text and cuts the result to MaxEntryBytes and the marker when it is longer.
void AppendCapped(std::string& text, std::string_view more);

}  // namespace zg::acp
