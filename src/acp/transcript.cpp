/*
 * Turns session updates into a list of entries that only grows: later updates change an entry in
 * place, and none is removed or moved. That is why tools_ and plan_ can hold plain indexes, which
 * stay right when the vector reallocates. Message chunks join the last entry while open_ is set;
 * whatever adds another entry clears it first or, for a chunk, claims it for the new one.
 */
#include "acp/transcript.hpp"

#include <algorithm>

#include "acp/summary.hpp"

namespace zg::acp {

namespace {

// The output a tool call update carries: the texts of its contents and "edited <path>" for
// its diffs, one per line.
std::string toolOutput(const std::vector<ToolCallContent>& items) {
  std::string out;
  bool first = true;
  for (const ToolCallContent& item : items) {
    std::string text;
    if (!item.Content.Text.empty()) {
      text = item.Content.Text;
    } else if (item.Type == "diff" && !item.Path.empty()) {
      text = "edited " + item.Path;
    } else {
      // Skipped before the separator is added, so an item without output leaves no blank line.
      continue;
    }
    if (!first) out += '\n';
    out += text;
    first = false;
  }
  return out;
}

}  // namespace

// Text that fits exactly is left unmarked. Text already cut is longer than the cap by its marker,
// so the next call trims the old marker off and adds it again, and the result stays the same.
void AppendCapped(std::string& text, std::string_view more) {
  if (text.size() + more.size() <= MaxEntryBytes) {
    text.append(more);
    return;
  }
  if (text.size() < MaxEntryBytes) {
    text.append(more.substr(0, MaxEntryBytes - text.size()));
  } else {
    text.resize(MaxEntryBytes);
  }
  text.append(TruncatedMarker);
}

bool Transcript::Apply(const Update& update) {
  // Counted before the kind is looked at, so a reader may look again for nothing but cannot miss a
  // change.
  ++revision_;
  const std::string& kind = update.SessionUpdate;
  if (kind == "agent_message_chunk") {
    chunk(EntryAgent, agentName_, update);
  } else if (kind == "agent_thought_chunk") {
    chunk(EntryThought, agentName_, update);
  } else if (kind == "user_message_chunk") {
    chunk(EntryUser, "", update);
  } else if (kind == "tool_call" || kind == "tool_call_update") {
    toolCall(update);
  } else if (kind == "plan") {
    plan(update);
  } else if (kind != "usage_update" && kind != "available_commands_update" && kind != "current_mode_update") {
    return false;
  }
  return true;
}

void Transcript::AddUser(std::string speaker, std::string text) {
  ++revision_;
  closeRun();
  entries_.push_back(Entry{.Kind = EntryUser, .Speaker = std::move(speaker), .Text = std::move(text)});
}

void Transcript::AddNotice(std::string text) {
  ++revision_;
  closeRun();
  entries_.push_back(Entry{.Kind = EntryNotice, .Text = std::move(text)});
}

void Transcript::chunk(EntryKind kind, std::string speaker, const Update& update) {
  auto block = DecodeContentBlock(update.Content);
  if (!block || block->Text.empty()) return;
  // The kind must match too: a thought arriving after message chunks starts its own entry.
  if (open_ && openKind_ == kind && !entries_.empty()) {
    AppendCapped(entries_.back().Text, block->Text);
    return;
  }
  entries_.push_back(Entry{.Kind = kind, .Speaker = std::move(speaker), .Text = std::move(block->Text)});
  open_ = true;
  openKind_ = kind;
}

void Transcript::toolCall(const Update& update) {
  // A new call closes the stream of a message; an update of a known call leaves it open.
  if (update.SessionUpdate == "tool_call") closeRun();
  // A call without an id cannot be found again, so each such update adds an entry of its own.
  if (!update.ToolCallID.empty()) {
    if (auto known = tools_.find(update.ToolCallID); known != tools_.end()) {
      fold(entries_[known->second], update);
      return;
    }
  }
  closeRun();
  entries_.push_back(Entry{.Kind = EntryTool,
                           .Speaker = update.Title,
                           .ToolCallID = update.ToolCallID,
                           .Status = update.Status.empty() ? "pending" : update.Status});
  if (!update.ToolCallID.empty()) tools_.emplace(update.ToolCallID, entries_.size() - 1);
  fold(entries_.back(), update);
}

void Transcript::fold(Entry& entry, const Update& update) {
  // Empty fields mean unchanged: an update with only a status keeps the title and the detail.
  // Status, title and detail replace the old values, while output is appended.
  if (!update.Status.empty()) entry.Status = update.Status;
  if (!update.Title.empty()) entry.Speaker = update.Title;
  if (std::string detail = Summary(update.RawInput); !detail.empty()) entry.Detail = std::move(detail);
  auto items = DecodeToolCallContents(update.Content);
  if (!items) return;
  if (std::string output = toolOutput(*items); !output.empty()) {
    // Output of separate updates goes on separate lines: "out 1" and then "out 2" give "out 1\nout
    // 2".
    if (!entry.Text.empty()) output.insert(0, 1, '\n');
    AppendCapped(entry.Text, output);
  }
  bool embedded = false;
  for (const ToolCallContent& item : *items) {
    if (item.Type != "terminal" || item.TerminalID.empty() || std::ranges::count(entry.Terminals, item.TerminalID)) {
      continue;
    }
    entry.Terminals.push_back(item.TerminalID);
    embedded = true;
  }
  if (embedded) showTerminals(entry);
}

void Transcript::SetTerminalLines(const std::string& id, std::vector<std::string> lines) {
  ++revision_;
  // Kept even when no call embeds this terminal yet, so that fold can show the lines once one
  // does.
  terminalLines_[id] = std::move(lines);
  for (Entry& entry : entries_) {
    if (entry.Kind == EntryTool && std::ranges::count(entry.Terminals, id)) showTerminals(entry);
  }
}

void Transcript::showTerminals(Entry& entry) const {
  // Rebuilt from all the entry's terminals, as a change in one shifts the lines of those after it.
  // A terminal with no known lines adds none.
  entry.TerminalLines.clear();
  for (const std::string& id : entry.Terminals) {
    if (auto shown = terminalLines_.find(id); shown != terminalLines_.end()) {
      entry.TerminalLines.insert(entry.TerminalLines.end(), shown->second.begin(), shown->second.end());
    }
  }
}

void Transcript::plan(const Update& update) {
  // Closed even when the plan is replaced in place, so the next chunk starts a new message.
  closeRun();
  if (plan_) {
    entries_[*plan_].Plan = update.Entries;
    return;
  }
  entries_.push_back(Entry{.Kind = EntryPlan, .Plan = update.Entries});
  plan_ = entries_.size() - 1;
}

}  // namespace zg::acp
