/*
 * Finds and fills a command's placeholders; both methods use parsePlaceholders, so they agree on
 * labels and offsets.
 */
#include "tools/tool.hpp"

#include <algorithm>

namespace zg::tools {

std::vector<Placeholder> Tool::Placeholders() const {
  std::vector<Placeholder> out;
  auto found = parsePlaceholders(Command);
  if (!found) return out;
  for (const placeholderAt& at : *found) {
    bool seen = std::ranges::any_of(out, [&](const Placeholder& p) { return p.Label == at.Label; });
    if (!seen) out.push_back({at.Label, at.Raw});
  }
  return out;
}

std::string Tool::Fill(const std::map<std::string, std::string>& values) const {
  auto found = parsePlaceholders(Command);
  if (!found) return Command;
  std::string out;
  // Everything before this offset is already in out. For "rm {{dir}}!" the loop copies "rm ", adds
  // the value and moves to 10; the final append adds "!". Occurrences must come in ascending
  // order.
  std::size_t copied = 0;
  for (const placeholderAt& at : *found) {
    out.append(Command, copied, at.start - copied);
    auto value = values.find(at.Label);
    std::string_view text = value == values.end() ? std::string_view() : value->second;
    out += at.Raw ? std::string(text) : ShellQuote(text);
    copied = at.end;
  }
  out.append(Command, copied);
  return out;
}

std::string_view Tool::Where() const { return Output.empty() ? outputs[0] : std::string_view(Output); }

}  // namespace zg::tools
