/*
 * Turns the argument list into option values, a help request or an error text, and builds the
 * usage text. One table drives both: Parse looks each name up in it to tell flags from options
 * that take a value, and Usage prints it in table order. The values themselves are stored by
 * apply, which matches names on its own, so a new option needs a table entry and a branch there;
 * without the branch it would be accepted and dropped.
 */
#include "main/options.hpp"

#include <optional>

#include <fmt/format.h>

#include "platform/error.hpp"

namespace zg::cli {

namespace {

struct OptionSpec {
  const char* name;
  const char* value;  // what a text option's value is, as the usage names it; null for a flag
  const char* help;
};

// Alphabetical, as the usage lists them. The manual page repeats each name, value and help text.
constexpr OptionSpec optionSpecs[] = {
    {"list-themes", nullptr, "print the available themes and exit"},
    {"load-config", "url",
     "copy the .zarvo-golo directory found at this repository URL into the working directory, then exit"},
    {"no-lsp", nullptr, "do not start a language server"},
    {"theme", "name", "colour theme to start with (default from the project, else zarvo-classic)"},
    {"version", nullptr, "print the version and exit"},
};

void apply(options& o, std::string_view name, const std::string& value) {
  if (name == "list-themes") o.listThemes = true;
  if (name == "load-config") o.loadConfig = value;
  if (name == "no-lsp") o.noLSP = true;
  if (name == "theme") o.theme = value;
  if (name == "version") o.version = true;
}

}  // namespace

// Goes left to right, a later value replacing an earlier one. Help or the first bad argument
// returns at once, leaving opts filled with just what came before it.
ParseOutcome Parse(const std::vector<std::string>& args) {
  ParseOutcome out;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // A lone "-" and an empty argument count as file names; i stays on them, so they begin the
    // file list.
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view body(arg);
    body.remove_prefix(body.starts_with("--") ? 2 : 1);
    std::string_view name = body;
    std::optional<std::string> inlineValue;
    // The first "=" splits, so -theme=a=b gives the name theme and the value a=b.
    if (auto eq = body.find('='); eq != std::string_view::npos) {
      name = body.substr(0, eq);
      inlineValue = std::string(body.substr(eq + 1));
    }
    if (name == "h" || name == "help") {
      out.kind = ParseOutcome::Help;
      return out;
    }
    const OptionSpec* spec = nullptr;
    for (const auto& s : optionSpecs) {
      if (name == s.name) spec = &s;
    }
    if (spec == nullptr) {
      out.kind = ParseOutcome::Bad;
      out.error = fmt::format("flag provided but not defined: -{}", name);
      return out;
    }
    if (spec->value == nullptr) {
      if (inlineValue && *inlineValue != "true" && *inlineValue != "1") {
        // An explicit false leaves the option at its present value.
        if (*inlineValue == "false" || *inlineValue == "0") continue;
        out.kind = ParseOutcome::Bad;
        out.error = fmt::format("invalid boolean value {} for -{}", Quote(*inlineValue), name);
        return out;
      }
      apply(out.opts, name, "");
      continue;
    }
    if (inlineValue) {
      apply(out.opts, name, *inlineValue);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like: -theme -version sets the theme to
      // "-version".
      apply(out.opts, name, args[++i]);
    } else {
      out.kind = ParseOutcome::Bad;
      out.error = fmt::format("flag needs an argument: -{}", name);
      return out;
    }
  }
  out.opts.files.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return out;
}

std::string Usage(const std::string& program) {
  std::string out = fmt::format("Usage: {} [options] [file ...]\n", program);
  for (const auto& s : optionSpecs) {
    std::string value = s.value != nullptr ? fmt::format(" {}", s.value) : "";
    out += fmt::format("  -{}{}\n    \t{}\n", s.name, value, s.help);
  }
  return out;
}

}  // namespace zg::cli
