#pragma once
// The breakpoints of a project: per file (a line, enabled or not, with an optional condition,
// hit count and log message), on functions, and the exception filters an adapter offers. They
// outlive debug sessions; a session sends them to its adapter and records here what the adapter
// made of each (verified or not, on which line, why not).
//
// Files are keyed by the path the owner gives, which should be canonical (links resolved), so
// that every way of naming a file meets the same breakpoints. Lines count from 0.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.hpp"

namespace zg::dap {

// What the adapter said of a breakpoint it was sent.
struct Verification {
  bool Verified = false;
  std::optional<std::int64_t> Id;  // the adapter's, for its later breakpoint events
  int Line = -1;                   // where the adapter put it, from 0; -1 when it did not say
  std::string Message;             // why it is not verified, or anything else the adapter says
};

struct SourceBreakpoint {
  int Line = 0;
  bool Enabled = true;
  std::string Condition{};     // an expression: stop only when it is true
  std::string HitCondition{};  // stop only at hits the adapter's expression selects, such as "3" or ">5"
  std::string LogMessage{};    // a log point: print this, with {expressions}, instead of stopping
  dap::Verification Verification{};
};

struct FunctionBreakpoint {
  std::string Name;
  bool Enabled = true;
  std::string Condition;
  std::string HitCondition;
  dap::Verification Verification;
};

// One kind of exception an adapter can stop on.
struct ExceptionFilter {
  std::string Filter;  // the adapter's id
  std::string Label;
  std::string Description;
  bool Enabled = false;
};

// An edit of a file as lines: Count lines from First were replaced by NewCount lines.
struct LineEdit {
  int First = 0;
  int Count = 1;
  int NewCount = 1;
};

// The breakpoints after an edit, as editors keep them: those above the edit stay, those below
// move by the change in lines, those on lines the edit kept stay, and those on lines it
// removed move up to the last line left of the edit, unless a breakpoint is there already
// (or, when the edit left no line, go). The list stays sorted by line.
std::vector<SourceBreakpoint> ShiftBreakpoints(std::vector<SourceBreakpoint> breakpoints, const LineEdit& edit);

class Breakpoints {
 public:
  // Files with at least one breakpoint, by path; each list sorted by line.
  const std::map<std::string, std::vector<SourceBreakpoint>>& Files() const { return files_; }
  // The file's breakpoints; empty when it has none.
  const std::vector<SourceBreakpoint>& In(const std::string& path) const;
  const SourceBreakpoint* At(const std::string& path, int line) const;

  // Sets a breakpoint on the line, or removes the one there; gives whether one is there now.
  bool Toggle(const std::string& path, int line);
  // Adds the breakpoint, or replaces the one on its line.
  void Set(const std::string& path, SourceBreakpoint breakpoint);
  void Remove(const std::string& path, int line);
  void SetEnabled(const std::string& path, int line, bool enabled);
  // Moves the file's breakpoints with an edit of its text (ShiftBreakpoints).
  void Edit(const std::string& path, const LineEdit& edit);

  std::vector<FunctionBreakpoint>& Functions() { return functions_; }
  const std::vector<FunctionBreakpoint>& Functions() const { return functions_; }

  const std::vector<ExceptionFilter>& Filters() const { return filters_; }
  // The filters an adapter offers (its capabilities' exceptionBreakpointFilters): a filter
  // seen before keeps the user's choice, a new one starts as the adapter's default.
  void OfferFilters(const Json& filters);
  void SetFilterEnabled(const std::string& filter, bool enabled);

  // Records the adapter's answer to the file's breakpoints on these lines, sent in this order.
  void Verify(const std::string& path, const std::vector<int>& sentLines, const Json& answers);
  // The same for the function breakpoints of these names.
  void VerifyFunctions(const std::vector<std::string>& sentNames, const Json& answers);
  // A breakpoint event: the adapter changed what it said of the breakpoint with this id.
  void Update(const std::string& reason, const Json& breakpoint);
  // The session ended: nothing is verified any more.
  void Unverify();

  // Changes with every change, for views that redraw from it.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::vector<SourceBreakpoint>* list(const std::string& path);
  void changed() { ++revision_; }

  std::map<std::string, std::vector<SourceBreakpoint>> files_;
  std::vector<FunctionBreakpoint> functions_;
  std::vector<ExceptionFilter> filters_;
  std::uint64_t revision_ = 0;
};

// What a breakpoint of the adapter's answers or events says.
Verification DecodeVerification(const Json& breakpoint);

}  // namespace zg::dap
