/*
 * Keeps the user's breakpoints and exception filters, and what an adapter last said of them. Each
 * file has a list sorted by line with at most one breakpoint per line, and a file whose list runs
 * empty is dropped from the map. Answers are matched to breakpoints by their position in what was
 * sent; the ids they bring let later events find the same breakpoints, until Unverify clears them.
 * Changes made through these methods raise the revision that views watch.
 */
#include "dap/breakpoints.hpp"

#include <algorithm>

#include "dap/fields.hpp"

namespace zg::dap {

namespace {

// Lets In return a reference for a file without breakpoints.
const std::vector<SourceBreakpoint> none;

bool byLine(const SourceBreakpoint& a, const SourceBreakpoint& b) { return a.Line < b.Line; }

}  // namespace

Verification DecodeVerification(const Json& breakpoint) {
  Verification v;
  if (!breakpoint.is_object()) return v;
  v.Verified = breakpoint.value("verified", false) == true;
  if (auto id = breakpoint.find("id"); id != breakpoint.end() && id->is_number_integer()) v.Id = id->get<std::int64_t>();
  if (auto line = breakpoint.find("line"); line != breakpoint.end() && line->is_number_integer()) {
    v.Line = static_cast<int>(std::clamp<std::int64_t>(line->get<std::int64_t>(), 1, INT32_MAX)) - 1;
  }
  v.Message = StringIn(breakpoint, "message");
  return v;
}

std::vector<SourceBreakpoint> ShiftBreakpoints(std::vector<SourceBreakpoint> breakpoints, const LineEdit& edit) {
  int end = edit.First + edit.Count, delta = edit.NewCount - edit.Count;
  std::vector<SourceBreakpoint> out;
  out.reserve(breakpoints.size());
  std::vector<SourceBreakpoint> collapsed;  // from removed lines, in line order
  for (SourceBreakpoint& b : breakpoints) {
    if (b.Line < edit.First) {
      out.push_back(std::move(b));
    } else if (b.Line >= end) {
      b.Line += delta;
      out.push_back(std::move(b));
    } else if (b.Line - edit.First < edit.NewCount) {
      out.push_back(std::move(b));
    } else if (edit.NewCount > 0) {
      collapsed.push_back(std::move(b));
    }
  }
  int last = edit.First + edit.NewCount - 1;
  bool taken = std::ranges::any_of(out, [&](const SourceBreakpoint& b) { return b.Line == last; });
  if (!collapsed.empty() && !taken) {
    collapsed.front().Line = last;
    out.push_back(std::move(collapsed.front()));
  }
  // The collapsed breakpoint was appended behind those from below the edit, so the order has to be
  // restored.
  std::ranges::stable_sort(out, byLine);
  return out;
}

const std::vector<SourceBreakpoint>& Breakpoints::In(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? none : it->second;
}

// The pointer leads into the file's list and holds only until that list next changes.
const SourceBreakpoint* Breakpoints::At(const std::string& path, int line) const {
  for (const SourceBreakpoint& b : In(path)) {
    if (b.Line == line) return &b;
  }
  return nullptr;
}

// Unlike files_[path], this does not create an entry, so asking about an unknown file leaves no
// empty list behind.
std::vector<SourceBreakpoint>* Breakpoints::list(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

// Removing drops the condition, hit count and log message too; toggling again starts with a plain
// breakpoint.
bool Breakpoints::Toggle(const std::string& path, int line) {
  if (At(path, line)) {
    Remove(path, line);
    return false;
  }
  SourceBreakpoint b;
  b.Line = line;
  Set(path, std::move(b));
  return true;
}

void Breakpoints::Set(const std::string& path, SourceBreakpoint breakpoint) {
  auto& bs = files_[path];
  auto it = std::ranges::find(bs, breakpoint.Line, &SourceBreakpoint::Line);
  if (it != bs.end()) {
    *it = std::move(breakpoint);
  } else {
    // Inserting at the upper bound keeps the list sorted, which ShiftBreakpoints relies on.
    bs.insert(std::ranges::upper_bound(bs, breakpoint, byLine), std::move(breakpoint));
  }
  changed();
}

void Breakpoints::Remove(const std::string& path, int line) {
  auto* bs = list(path);
  if (!bs) return;
  std::erase_if(*bs, [&](const SourceBreakpoint& b) { return b.Line == line; });
  if (bs->empty()) files_.erase(path);
  changed();
}

void Breakpoints::SetEnabled(const std::string& path, int line, bool enabled) {
  auto* bs = list(path);
  if (!bs) return;
  for (SourceBreakpoint& b : *bs) {
    if (b.Line == line) b.Enabled = enabled;
  }
  changed();
}

void Breakpoints::Edit(const std::string& path, const LineEdit& edit) {
  auto* bs = list(path);
  if (!bs) return;
  *bs = ShiftBreakpoints(std::move(*bs), edit);
  // An edit can take away the last breakpoint, as when its line is deleted with nothing put in its
  // place.
  if (bs->empty()) files_.erase(path);
  changed();
}

// The new list is built aside because the user's choices are looked up in the old one: a filter
// switched off stays off even if the adapter's default is on. Filters not offered this time are
// dropped with their choice, and anything but an array leaves none.
void Breakpoints::OfferFilters(const Json& filters) {
  std::vector<ExceptionFilter> offered;
  if (filters.is_array()) {
    for (const Json& f : filters) {
      if (!f.is_object()) continue;
      ExceptionFilter filter;
      filter.Filter = StringIn(f, "filter");
      if (filter.Filter.empty()) continue;
      filter.Label = StringIn(f, "label");
      filter.Description = StringIn(f, "description");
      auto known = std::ranges::find(filters_, filter.Filter, &ExceptionFilter::Filter);
      filter.Enabled = known != filters_.end() ? known->Enabled : f.value("default", false) == true;
      offered.push_back(std::move(filter));
    }
  }
  filters_ = std::move(offered);
  changed();
}

void Breakpoints::SetFilterEnabled(const std::string& filter, bool enabled) {
  for (ExceptionFilter& f : filters_) {
    if (f.Filter == filter) f.Enabled = enabled;
  }
  changed();
}

void Breakpoints::Verify(const std::string& path, const std::vector<int>& sentLines, const Json& answers) {
  auto* bs = list(path);
  if (!bs || !answers.is_array()) return;
  // Answer i belongs to sentLines[i], and the shorter list sets the end. A line that has lost its
  // breakpoint since the sending matches nothing, and its answer is passed over.
  for (std::size_t i = 0; i < sentLines.size() && i < answers.size(); ++i) {
    for (SourceBreakpoint& b : *bs) {
      if (b.Line == sentLines[i]) b.Verification = DecodeVerification(answers[i]);
    }
  }
  changed();
}

void Breakpoints::VerifyFunctions(const std::vector<std::string>& sentNames, const Json& answers) {
  if (!answers.is_array()) return;
  for (std::size_t i = 0; i < sentNames.size() && i < answers.size(); ++i) {
    for (FunctionBreakpoint& f : functions_) {
      if (f.Name == sentNames[i]) f.Verification = DecodeVerification(answers[i]);
    }
  }
  changed();
}

void Breakpoints::Update(const std::string& reason, const Json& breakpoint) {
  Verification v = DecodeVerification(breakpoint);
  // The id is the one link between an event and a breakpoint, so an event without it changes
  // nothing.
  if (!v.Id) return;
  // The breakpoint itself remains in the list, as it belongs to the user; it just no longer counts
  // as verified.
  if (reason == "removed") v.Verified = false;
  auto apply = [&](dap::Verification& old) {
    if (old.Id != v.Id) return;
    // An event may leave out what did not change.
    if (v.Line < 0) v.Line = old.Line;
    old = v;
  };
  for (auto& [path, bs] : files_) {
    for (SourceBreakpoint& b : bs) apply(b.Verification);
  }
  for (FunctionBreakpoint& f : functions_) apply(f.Verification);
  changed();
}

// Clearing the ids matters as well: the next adapter may hand out the same numbers, and its events
// would otherwise reach the wrong breakpoints.
void Breakpoints::Unverify() {
  for (auto& [path, bs] : files_) {
    for (SourceBreakpoint& b : bs) b.Verification = {};
  }
  for (FunctionBreakpoint& f : functions_) f.Verification = {};
  changed();
}

}  // namespace zg::dap
