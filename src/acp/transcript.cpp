/*
 * Turns the updates of an agent session into a list of entries, and brings readers' copies of it
 * up to date by copying only what changed. The public methods that change the transcript raise
 * revision_ first, and changedAt_, kept index for index with entries_, holds the revision that
 * last altered each entry. tools_, plan_ and withOutput_ refer to entries by a number that stays
 * the same when older ones are dropped; at turns it into an index by subtracting dropped_. Refresh
 * compares the stamps with the revision a copy last saw.
 */
#include "acp/transcript.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "acp/summary.hpp"
#include "platform/files.hpp"

namespace zg::acp {

namespace {

// The output texts a tool call update carries, one per line; its diffs are kept apart.
std::string toolOutput(const std::vector<ToolCallContent>& items) {
  std::string out;
  bool first = true;
  for (const ToolCallContent& item : items) {
    if (item.Content.Text.empty()) continue;
    if (!first) out += '\n';
    out += item.Content.Text;
    first = false;
  }
  return out;
}

}  // namespace

// A text that was cut is longer than MaxEntryBytes by the marker. The next call therefore takes
// the resize branch, which cuts the old marker off before adding it again, so the marker stays
// single and at the end. With a cap of 10, adding 5 bytes to 8 keeps 2 of them.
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

// With dropped_ at 100 and five entries, the numbers 100 to 104 are valid. The first test also
// keeps the unsigned subtraction from wrapping.
Entry* Transcript::at(std::uint64_t number) {
  if (number < dropped_ || number - dropped_ >= entries_.size()) return nullptr;
  return &entries_[number - dropped_];
}

void Transcript::touch(std::uint64_t number) {
  if (number >= dropped_ && number - dropped_ < changedAt_.size()) changedAt_[number - dropped_] = revision_;
}

Entry& Transcript::add(Entry entry) {
  entries_.push_back(std::move(entry));
  changedAt_.push_back(revision_);
  return entries_.back();
}

bool Transcript::Apply(const Update& update) {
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
  } else if (kind != "usage_update" && kind != "available_commands_update" && kind != "current_mode_update" &&
             kind != "config_option_update" && kind != "session_info_update") {
    // The kinds listed above are known but add no entry. For an unknown kind revision_ has gone up
    // all the same, which costs an up-to-date reader only a Refresh with nothing in Changed.
    return false;
  }
  dropOldEntries();
  return true;
}

void Transcript::AddUser(std::string speaker, std::string text) {
  ++revision_;
  closeRun();
  add(Entry{.Kind = EntryUser, .Speaker = std::move(speaker), .Text = std::move(text)});
  dropOldEntries();
}

void Transcript::AddNotice(std::string text) {
  ++revision_;
  closeRun();
  add(Entry{.Kind = EntryNotice, .Text = std::move(text)});
  dropOldEntries();
}

void Transcript::Clear() {
  ++revision_;
  // Makes Refresh start every older copy over. Counting the cleared entries as dropped keeps their
  // numbers from being used again.
  renamed_ = revision_;
  dropped_ += entries_.size();
  entries_.clear();
  changedAt_.clear();
  tools_.clear();
  plan_.reset();
  withOutput_.clear();
  closeRun();
}

void Transcript::chunk(EntryKind kind, std::string speaker, const Update& update) {
  auto block = DecodeContentBlock(update.Content);
  if (!block || block->Text.empty()) return;
  // An open run grows the last entry, whichever that is. Code that adds an entry of another sort
  // has to call closeRun first, or the next chunk could land in that entry.
  if (open_ && openKind_ == kind && !entries_.empty()) {
    AppendCapped(entries_.back().Text, block->Text);
    changedAt_.back() = revision_;
    return;
  }
  add(Entry{.Kind = kind, .Speaker = std::move(speaker), .Text = std::move(block->Text)});
  open_ = true;
  openKind_ = kind;
}

void Transcript::toolCall(const Update& update) {
  // A new call closes the stream of a message; an update of a known call leaves it open.
  if (update.SessionUpdate == "tool_call") closeRun();
  if (!update.ToolCallID.empty()) {
    if (auto known = tools_.find(update.ToolCallID); known != tools_.end()) {
      if (Entry* entry = at(known->second)) {
        fold(*entry, update);
        touch(known->second);
        return;
      }
    }
  }
  closeRun();
  Entry& entry = add(Entry{.Kind = EntryTool,
                           .Speaker = update.Title,
                           .ToolCallID = update.ToolCallID,
                           .Status = update.Status.empty() ? "pending" : update.Status});
  std::uint64_t number = dropped_ + entries_.size() - 1;
  if (!update.ToolCallID.empty()) tools_.emplace(update.ToolCallID, number);
  // Queued in order of arrival, so collapseOldTools finds the oldest call at the front.
  withOutput_.push_back(number);
  fold(entry, update);
  collapseOldTools();
}

void Transcript::fold(Entry& entry, const Update& update) {
  if (!update.Status.empty()) entry.Status = update.Status;
  if (!update.Title.empty()) entry.Speaker = update.Title;
  if (std::string detail = Summary(update.RawInput); !detail.empty()) entry.Detail = std::move(detail);
  auto items = DecodeToolCallContents(update.Content);
  // Status, title and detail are merged by now and stay, even when the content does not decode.
  if (!items) return;
  if (std::string output = toolOutput(*items); !output.empty()) {
    if (!entry.Text.empty()) output.insert(0, 1, '\n');
    AppendCapped(entry.Text, output);
  }
  bool embedded = false;
  for (const ToolCallContent& item : *items) {
    if (item.Type == "diff" && !item.Path.empty()) {
      // Agents send a call's diff again with its later updates, sometimes naming the file
      // relative to the project the second time: one per file is kept, the latest, under the
      // fuller name.
      FileDiff diff{item.Path, item.OldText, item.NewText};
      if (!item.HasOldText) diff.OldText.reset();
      // Two diffs are the same if their paths match, or if both texts and the base names do:
      // "src/a.c" and "/p/src/a.c" with equal texts become one. A missing old text compares as an
      // empty one.
      auto same = std::ranges::find_if(entry.Diffs, [&](const FileDiff& d) {
        return d.Path == diff.Path || (d.NewText == diff.NewText && d.OldText.value_or("") == diff.OldText.value_or("") &&
                                       BaseName(d.Path) == BaseName(diff.Path));
      });
      if (same == entry.Diffs.end()) {
        entry.Diffs.push_back(std::move(diff));
      } else {
        // Only an absolute path already kept withstands a relative one; otherwise the newer path
        // wins.
        if (!same->Path.starts_with('/') || diff.Path.starts_with('/')) same->Path = diff.Path;
        same->OldText = std::move(diff.OldText);
        same->NewText = std::move(diff.NewText);
      }
      continue;
    }
    if (item.Type != "terminal" || item.TerminalID.empty() || std::ranges::count(entry.Terminals, item.TerminalID)) {
      continue;
    }
    entry.Terminals.push_back(item.TerminalID);
    embedded = true;
  }
  // The lines of a terminal may have come through SetTerminalLines before this call named it.
  if (embedded) showTerminals(entry);
}

// Only the latest tool calls keep what they printed and changed; older ones keep their
// heading, so a flood of calls costs a bounded amount of memory.
void Transcript::collapseOldTools() {
  while (withOutput_.size() > keptToolOutputs) {
    std::uint64_t number = withOutput_.front();
    withOutput_.pop_front();
    Entry* entry = at(number);
    if (!entry) continue;
    entry->Text.clear();
    // clear keeps the buffer allocated; shrink_to_fit asks for it to be released.
    entry->Text.shrink_to_fit();
    entry->Diffs.clear();
    entry->Diffs.shrink_to_fit();
    entry->TerminalLines.clear();
    // With the ids gone, a later SetTerminalLines for them does not fill this entry again.
    entry->Terminals.clear();
    touch(number);
  }
}

// Past MaxEntries, the oldest tenth goes at once (so that readers start over rarely), and a
// notice at the top says how many went.
void Transcript::dropOldEntries() {
  if (entries_.size() <= MaxEntries + MaxEntries / 10) return;
  // One more than the excess goes, to make room for the notice. If MaxEntries were 100, the 111th
  // entry would trigger this: 12 go, 99 stay, and the notice makes 100.
  std::size_t drop = entries_.size() - MaxEntries + 1;
  dropped_ += drop;
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  changedAt_.erase(changedAt_.begin(), changedAt_.begin() + static_cast<std::ptrdiff_t>(drop));
  // References are pruned before dropped_ steps back by one below, so none is left to the number
  // that the notice takes over.
  std::erase_if(tools_, [&](const auto& tool) { return tool.second < dropped_; });
  if (plan_ && *plan_ < dropped_) plan_.reset();
  while (!withOutput_.empty() && withOutput_.front() < dropped_) withOutput_.pop_front();
  --dropped_;
  // The notice holds the number of the last entry dropped, hence the + 1 in its text. When it is
  // dropped itself later, it stands for that entry, and the count stays right.
  entries_.push_front(Entry{.Kind = EntryNotice,
                            .Text = fmt::format("The {} earliest entries of this conversation are no longer kept.",
                                                dropped_ + 1)});
  changedAt_.push_front(revision_);
}

void Transcript::SetTerminalLines(const std::string& id, std::vector<std::string> lines) {
  ++revision_;
  terminalLines_[id] = std::move(lines);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    if (entry.Kind == EntryTool && std::ranges::count(entry.Terminals, id)) {
      showTerminals(entry);
      changedAt_[i] = revision_;
    }
  }
}

void Transcript::showTerminals(Entry& entry) const {
  entry.TerminalLines.clear();
  for (const std::string& id : entry.Terminals) {
    if (auto shown = terminalLines_.find(id); shown != terminalLines_.end()) {
      entry.TerminalLines.insert(entry.TerminalLines.end(), shown->second.begin(), shown->second.end());
    }
  }
}

void Transcript::plan(const Update& update) {
  closeRun();
  // A conversation shows one plan, updated in place; a new entry is added only when there is none
  // or the old one was dropped or cleared.
  if (plan_) {
    if (Entry* entry = at(*plan_)) {
      entry->Plan = update.Entries;
      touch(*plan_);
      return;
    }
  }
  add(Entry{.Kind = EntryPlan, .Plan = update.Entries});
  plan_ = dropped_ + entries_.size() - 1;
}

void Transcript::Refresh(TranscriptCopy& copy) const {
  copy.Changed.clear();
  copy.Reset = false;
  if (copy.Revision == revision_ && copy.Revision != 0) return;
  // A full copy is due when the copy was never filled, when renamed_ moved since, or when its
  // Dropped is ahead, which would make the subtraction below wrap. AgentName is copied only here.
  if (copy.Revision == 0 || renamed_ > copy.Revision || copy.Dropped > dropped_) {
    copy.Reset = true;
    copy.Entries.assign(entries_.begin(), entries_.end());
    copy.Dropped = dropped_;
    copy.AgentName = agentName_;
    for (std::size_t i = 0; i < entries_.size(); ++i) copy.Changed.push_back(i);
  } else {
    // Entries dropped since go from the front; the notice in their place shows as changed.
    std::size_t gone = std::min<std::uint64_t>(dropped_ - copy.Dropped, copy.Entries.size());
    // With MaxEntries at 100, a copy of 110 entries and dropped_ gone from 0 to 11, the first 11
    // are erased and 99 stay. The resize adds a blank for the newest entry, which the loop fills,
    // as it does index 0 with the notice.
    copy.Entries.erase(copy.Entries.begin(), copy.Entries.begin() + static_cast<std::ptrdiff_t>(gone));
    copy.Dropped = dropped_;
    copy.Entries.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (changedAt_[i] <= copy.Revision) continue;
      copy.Entries[i] = entries_[i];
      copy.Changed.push_back(i);
    }
  }
  copy.Revision = revision_;
}

}  // namespace zg::acp
