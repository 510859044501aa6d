// Going to what the language server points at: definitions, references, symbols, hover, and
// the jump to a location.

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "app/jump_history.hpp"
#include "app/language_commands.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"
#include "lsp/columns.hpp"
#include "lsp/uri.hpp"
#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

std::string lower(std::string text) { return unicode::ToLower(std::string_view(text)); }

// Splits at each newline, so there is one line more than there are newlines: "a\nb\n" gives "a",
// "b" and an empty line, and empty text gives one empty line. Line numbers thus match the
// positions in the text.
std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    auto nl = text.find('\n', start);
    lines.emplace_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace

// Cuts a hover text down for a message box: fence lines go, and at most eight others stay. A
// fenced "func F()" followed by "Doc" becomes those two lines alone.
std::string trimHover(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& line : splitLines(text)) {
    if (line.starts_with("```")) continue;
    kept.push_back(std::move(line));
    // Fences were skipped above and do not count towards the eight, but blank lines do.
    if (kept.size() == 8) break;
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i ? "\n" : "") + kept[i];
  return std::string(unicode::TrimSpace(joined));
}

// Gives the range in the UTF-16 columns of the language protocol, while the buffer counts runes:
// behind one emoji, rune column 1 is UTF-16 column 2. Without a selection it covers the cursor's
// line from column 0 to its end, line break excluded.
lsp::Range SelectionOrLine(const editor::View& v) {
  const buffer::Buffer& buf = v.Buffer();
  buffer::Position c = v.Cursor();
  buffer::Range r = v.Selection().value_or(buffer::Range{{c.Line, 0}, {c.Line, buf.LineLen(c.Line)}});
  return {{r.Start.Line, buf.UTF16Column(r.Start)}, {r.End.Line, buf.UTF16Column(r.End)}};
}

std::string outlineLabel(const lsp::Symbol& s) {
  // Two spaces for each level, so depth 2 indents by four. A negative depth is raised to 0 before
  // the cast, which would otherwise turn it into a huge length.
  std::string label = std::string(static_cast<std::size_t>(std::max(s.Depth, 0)) * 2, ' ') + s.Name;
  if (auto kind = lsp::String(s.Kind); !kind.empty()) label += "  " + std::string(kind);
  return label;
}

// Parts that are empty are left out, their spacing with them. The full form is name, kind, "in"
// container and the file's base name in brackets.
std::string projectLabel(const lsp::Symbol& s) {
  std::string label = s.Name;
  if (auto kind = lsp::String(s.Kind); !kind.empty()) label += "  " + std::string(kind);
  if (!s.Container.empty()) label += "  in " + s.Container;
  if (auto path = lsp::URIToPath(s.Location.URI); !path.empty()) label += "  (" + BaseName(path) + ")";
  return label;
}

void LanguageCommands::askForLocations(const std::string& title, const LocationRequest& request) {
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc) return;
  // Changes go out before the request, so that the position asked about refers to text the server
  // has been given.
  SendChanges(true);
  buffer::Buffer& buf = v->Buffer();
  buffer::Position c = buf.Cursor();
  AskedAbout about{doc, doc->Version()};
  using Locations = std::vector<lsp::Location>;
  // The first callback refers to locals of this function, so it must run before ask returns. The
  // second runs when the answer comes, and therefore holds copies.
  ask<Locations>(
      Ask::Locations,
      [&](Language::Answer<Locations> answer) {
        return request(*language_, buf.Path(), c.Line, c.Col, buf.Line(c.Line), std::move(answer));
      },
      [this, title, about](Result<Locations> answer) {
        // If the document has changed since the question, the answer is dropped without a message,
        // since its positions may no longer fit the text.
        if (about.Unchanged()) showLocations(title, answer);
      });
}

void LanguageCommands::showLocations(const std::string& title, const Result<std::vector<lsp::Location>>& answer) {
  if (!answer) {
    // A server that is not ready is reported by the session's status, which tells the user more
    // than the bare error. Other errors follow the title, as in "type definition: ...".
    host_.Message(Is(answer.error(), lsp::ErrNotReady) ? language_->Status()
                                                  : lower(title) + ": " + answer.error().Message());
  } else if (answer->size() == 1) {
    JumpTo(answer->front());
  } else if (answer->size() > 1) {
    chooseLocation(title, *answer);
  } else {
    host_.Message("No " + lower(title) + " found");
  }
}

void LanguageCommands::chooseLocation(const std::string& title, const std::vector<lsp::Location>& locations) {
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("{} ({})", title, locations.size()),
                                            locationLabels(locations), 0, host_.screenRect());
  // The locations are copied because the answer they came from is gone by the time the user closes
  // the dialog.
  host_.pushModal(dialog, [this, locations, list = list](ui::Result r) {
    int i = list->Selected();
    if (r == ui::ResultOK && i >= 0 && i < static_cast<int>(locations.size())) {
      JumpTo(locations[static_cast<std::size_t>(i)]);
    }
  });
}

// A file that cannot be read gives no lines, so its labels still show name and line number, only
// without the text.
std::vector<std::string> LanguageCommands::linesOf(const std::string& path) {
  auto text = host_.documents().ReadText(path);
  return text ? splitLines(*text) : std::vector<std::string>{};
}

std::vector<std::string> LanguageCommands::locationLabels(const std::vector<lsp::Location>& locations) {
  std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string> labels;
  for (const auto& loc : locations) {
    std::string path = lsp::URIToPath(loc.URI);
    auto it = files.find(path);
    // Each file is read once however many locations it holds. A failed read is remembered too, as
    // an empty list.
    if (it == files.end()) it = files.emplace(path, linesOf(path)).first;
    int line = loc.Range.Start.Line;
    std::string label = fmt::format("{}:{}", BaseName(path), line + 1);
    // The server's line may lie outside the text as read here, so it is checked before it is used
    // as an index.
    if (line >= 0 && line < static_cast<int>(it->second.size())) {
      auto text = unicode::TrimSpace(it->second[static_cast<std::size_t>(line)]);
      if (!text.empty()) label += "  " + std::string(text);
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

void LanguageCommands::showSymbols(const std::string& title, const Result<std::vector<lsp::Symbol>>& answer,
                      const std::function<std::string(const lsp::Symbol&)>& label) {
  if (!answer) {
    host_.Message(Is(answer.error(), lsp::ErrNotReady) ? language_->Status() : "Symbols: " + answer.error().Message());
    return;
  }
  if (answer->empty()) {
    host_.Message("No symbols found");
    return;
  }
  std::vector<std::string> labels;
  for (const auto& s : *answer) labels.push_back(label(s));
  auto symbols = *answer;
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("{} ({})", title, symbols.size()), labels, 0, host_.screenRect());
  host_.pushModal(dialog, [this, symbols, list = list](ui::Result r) {
    int i = list->Selected();
    if (r != ui::ResultOK || i < 0 || i >= static_cast<int>(symbols.size())) return;
    const auto& loc = symbols[static_cast<std::size_t>(i)].Location;
    // Only the start of the symbol is passed on, as both ends of the range, so the cursor goes to
    // where the symbol begins.
    JumpTo({loc.URI, {loc.Range.Start, loc.Range.Start}});
  });
}

// The four location commands differ only in their title and in the session method they call. The
// title also appears in lower case in messages, as in "No definition found", so it has to read
// well there.
void LanguageCommands::GoToDefinition() {
  askForLocations("Definition", [](Language& l, const std::string& p, int line, int col, std::string_view text, auto answer) {
    return l.Definition(p, line, col, text, std::move(answer));
  });
}

void LanguageCommands::GoToTypeDefinition() {
  askForLocations("Type definition", [](Language& l, const std::string& p, int line, int col, std::string_view text, auto answer) {
    return l.TypeDefinition(p, line, col, text, std::move(answer));
  });
}

void LanguageCommands::FindImplementations() {
  askForLocations("Implementations", [](Language& l, const std::string& p, int line, int col, std::string_view text, auto answer) {
    return l.Implementation(p, line, col, text, std::move(answer));
  });
}

void LanguageCommands::FindReferences() {
  askForLocations("References", [](Language& l, const std::string& p, int line, int col, std::string_view text, auto answer) {
    return l.References(p, line, col, text, std::move(answer));
  });
}

void LanguageCommands::SymbolInFile() {
  auto doc = host_.activeDocument();
  if (!doc) return;
  SendChanges(true);
  // The listed positions belong to this version of the text. If it is edited before the answer
  // comes, no list is shown.
  AskedAbout about{doc, doc->Version()};
  using Symbols = std::vector<lsp::Symbol>;
  ask<Symbols>(
      Ask::Symbols, [&](Language::Answer<Symbols> answer) { return language_->DocumentSymbols(doc->Buffer().Path(), std::move(answer)); },
      [this, about](Result<Symbols> answer) {
        if (about.Unchanged()) showSymbols("Symbols in file", answer, outlineLabel);
      });
}

void LanguageCommands::SymbolInProject() {
  auto [dialog, input] = ui::NewPromptDialog("Symbol in project", "Name:", "", host_.screenRect());
  host_.pushModal(dialog, [this, input = input](ui::Result r) {
    if (r != ui::ResultOK) return;
    std::string query(unicode::TrimSpace(input->Text()));
    if (query.empty()) {
      host_.Message("Nothing to look for");
      return;
    }
    SendChanges(true);
    using Symbols = std::vector<lsp::Symbol>;
    // There is no version check here, unlike in SymbolInFile, because the answer is not tied to
    // one document. JumpTo copes with positions past the end of a file.
    ask<Symbols>(
        Ask::Symbols, [&](Language::Answer<Symbols> answer) { return language_->WorkspaceSymbols(query, std::move(answer)); },
        [this, query](Result<Symbols> answer) { showSymbols("Symbols matching " + query, answer, projectLabel); });
  });
}

void LanguageCommands::DescribeSymbol() {
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc) return;
  SendChanges(true);
  buffer::Buffer& buf = v->Buffer();
  buffer::Position c = buf.Cursor();
  AskedAbout about{doc, doc->Version()};
  ask<std::string>(
      Ask::Describe,
      [&](Language::Answer<std::string> answer) {
        return language_->Hover(buf.Path(), c.Line, c.Col, buf.Line(c.Line), std::move(answer));
      },
      [this, about](Result<std::string> hover) {
        if (!about.Unchanged()) return;
        // A failed request and a blank answer get the same message. The error test must come
        // first, since there is no text to read after a failure.
        if (!hover || unicode::TrimSpace(*hover).empty()) {
          host_.Message("Nothing to describe here");
          return;
        }
        host_.ShowMessage("Symbol", trimHover(*hover));
      });
}

void LanguageCommands::JumpTo(const lsp::Location& location) {
  // The cursor is remembered before the file is opened, because opening can change the active view
  // and the place to return to would be lost.
  host_.jumps().RememberCursor();
  std::string path = lsp::URIToPath(location.URI);
  auto* v = host_.Open(path, Host::OpenedBy::Navigation);
  if (!v) return;  // it could not be opened, and the user was told why
  buffer::Buffer& buf = v->Buffer();
  int line = location.Range.Start.Line;
  buffer::Position target;
  if (line >= buf.LineCount()) {
    target = {buf.LineCount() - 1, buf.LineLen(buf.LineCount() - 1)};
  } else {
    line = std::max(line, 0);
    // The server's column counts UTF-16 units and the buffer's counts runes, so column 2 behind
    // one emoji becomes 1. The line was raised to at least 0 above, because it is used to fetch
    // the text.
    target = {line, lsp::UTF16ToRune(buf.Line(line), location.Range.Start.Character)};
  }
  // Clamping keeps the cursor inside the text whatever column came out. Scrolling comes last, as
  // it depends on where the cursor now is.
  buf.SetCursor(buf.Clamp(target));
  buf.ClearSelection();
  v->EnsureCursorVisible();
}

}  // namespace zg::app
