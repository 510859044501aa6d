// Going to what the language server points at: definitions, references, symbols, hover, and
// the jump to a location.

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "app/app.hpp"
#include "lsp/columns.hpp"
#include "lsp/uri.hpp"
#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

namespace {

std::string lower(std::string text) { return unicode::ToLower(std::string_view(text)); }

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

std::string trimHover(std::string_view text) {
  std::vector<std::string> kept;
  for (std::string& line : splitLines(text)) {
    if (line.starts_with("```")) continue;
    kept.push_back(std::move(line));
    if (kept.size() == 8) break;
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) joined += (i ? "\n" : "") + kept[i];
  return std::string(unicode::TrimSpace(joined));
}

std::string outlineLabel(const lsp::Symbol& s) {
  std::string label = std::string(static_cast<std::size_t>(std::max(s.Depth, 0)) * 2, ' ') + s.Name;
  if (auto kind = lsp::String(s.Kind); !kind.empty()) label += "  " + std::string(kind);
  return label;
}

std::string projectLabel(const lsp::Symbol& s) {
  std::string label = s.Name;
  if (auto kind = lsp::String(s.Kind); !kind.empty()) label += "  " + std::string(kind);
  if (!s.Container.empty()) label += "  in " + s.Container;
  if (auto path = lsp::URIToPath(s.Location.URI); !path.empty()) label += "  (" + BaseName(path) + ")";
  return label;
}

void App::askForLocations(const std::string& title, const LocationRequest& ask) {
  auto* v = activeView();
  if (!v) return;
  sendDocumentChanges();
  buffer::Buffer& buf = v->Buffer();
  buffer::Position c = buf.Cursor();
  showLocations(title, ask(*language_, buf.Path(), c.Line, c.Col, buf.Line(c.Line)));
}

void App::showLocations(const std::string& title, const Result<std::vector<lsp::Location>>& answer) {
  if (!answer) {
    Message(Is(answer.error(), lsp::ErrNotReady) ? language_->Status()
                                                  : lower(title) + ": " + answer.error().Message());
  } else if (answer->size() == 1) {
    jumpTo(answer->front());
  } else if (answer->size() > 1) {
    chooseLocation(title, *answer);
  } else {
    Message("No " + lower(title) + " found");
  }
}

void App::chooseLocation(const std::string& title, const std::vector<lsp::Location>& locations) {
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("{} ({})", title, locations.size()),
                                            locationLabels(locations), 0, screenRect());
  pushModal(dialog, [this, locations, list = list](ui::Result r) {
    int i = list->Selected();
    if (r == ui::ResultOK && i >= 0 && i < static_cast<int>(locations.size())) {
      jumpTo(locations[static_cast<std::size_t>(i)]);
    }
  });
}

std::vector<std::string> App::linesOf(const std::string& path) {
  if (auto w = windowFor(path)) {
    if (auto* v = editorView(*w)) return splitLines(v->Buffer().Text());
  }
  auto text = ReadFile(path);
  return text ? splitLines(*text) : std::vector<std::string>{};
}

std::vector<std::string> App::locationLabels(const std::vector<lsp::Location>& locations) {
  std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string> labels;
  for (const auto& loc : locations) {
    std::string path = lsp::URIToPath(loc.URI);
    auto it = files.find(path);
    if (it == files.end()) it = files.emplace(path, linesOf(path)).first;
    int line = loc.Range.Start.Line;
    std::string label = fmt::format("{}:{}", BaseName(path), line + 1);
    if (line >= 0 && line < static_cast<int>(it->second.size())) {
      auto text = unicode::TrimSpace(it->second[static_cast<std::size_t>(line)]);
      if (!text.empty()) label += "  " + std::string(text);
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

void App::showSymbols(const std::string& title, const Result<std::vector<lsp::Symbol>>& answer,
                      const std::function<std::string(const lsp::Symbol&)>& label) {
  if (!answer) {
    Message(Is(answer.error(), lsp::ErrNotReady) ? language_->Status() : "Symbols: " + answer.error().Message());
    return;
  }
  if (answer->empty()) {
    Message("No symbols found");
    return;
  }
  std::vector<std::string> labels;
  for (const auto& s : *answer) labels.push_back(label(s));
  auto symbols = *answer;
  auto [dialog, list] = ui::NewChoiceDialog(fmt::format("{} ({})", title, symbols.size()), labels, 0, screenRect());
  pushModal(dialog, [this, symbols, list = list](ui::Result r) {
    int i = list->Selected();
    if (r != ui::ResultOK || i < 0 || i >= static_cast<int>(symbols.size())) return;
    const auto& loc = symbols[static_cast<std::size_t>(i)].Location;
    jumpTo({loc.URI, {loc.Range.Start, loc.Range.Start}});
  });
}

void App::GoToDefinition() {
  askForLocations("Definition", [](Language& l, const std::string& p, int line, int col, std::string_view text) {
    return l.Definition(p, line, col, text);
  });
}

void App::GoToTypeDefinition() {
  askForLocations("Type definition", [](Language& l, const std::string& p, int line, int col, std::string_view text) {
    return l.TypeDefinition(p, line, col, text);
  });
}

void App::FindImplementations() {
  askForLocations("Implementations", [](Language& l, const std::string& p, int line, int col, std::string_view text) {
    return l.Implementation(p, line, col, text);
  });
}

void App::FindReferences() {
  askForLocations("References", [](Language& l, const std::string& p, int line, int col, std::string_view text) {
    return l.References(p, line, col, text);
  });
}

void App::SymbolInFile() {
  auto* v = activeView();
  if (!v) return;
  sendDocumentChanges();
  showSymbols("Symbols in file", language_->DocumentSymbols(v->Buffer().Path()), outlineLabel);
}

void App::SymbolInProject() {
  auto [dialog, input] = ui::NewPromptDialog("Symbol in project", "Name:", "", screenRect());
  pushModal(dialog, [this, input = input](ui::Result r) {
    if (r != ui::ResultOK) return;
    std::string query(unicode::TrimSpace(input->Text()));
    if (query.empty()) {
      Message("Nothing to look for");
      return;
    }
    sendDocumentChanges();
    showSymbols("Symbols matching " + query, language_->WorkspaceSymbols(query), projectLabel);
  });
}

void App::DescribeSymbol() {
  auto* v = activeView();
  if (!v) {
    ShowKeyboardHelp();
    return;
  }
  sendDocumentChanges();
  buffer::Buffer& buf = v->Buffer();
  buffer::Position c = buf.Cursor();
  auto hover = language_->Hover(buf.Path(), c.Line, c.Col, buf.Line(c.Line));
  if (!hover || unicode::TrimSpace(*hover).empty()) {
    Message("Nothing to describe here");
    return;
  }
  ShowMessage("Symbol", trimHover(*hover));
}

void App::jumpTo(const lsp::Location& location) {
  Open(lsp::URIToPath(location.URI));
  if (topModal() && topModal()->Title() == "Cannot open") return;
  auto* v = activeView();
  if (!v) return;
  buffer::Buffer& buf = v->Buffer();
  int line = location.Range.Start.Line;
  buffer::Position target;
  if (line >= buf.LineCount()) {
    target = {buf.LineCount() - 1, buf.LineLen(buf.LineCount() - 1)};
  } else {
    line = std::max(line, 0);
    target = {line, lsp::UTF16ToRune(buf.Line(line), location.Range.Start.Character)};
  }
  buf.SetCursor(buf.Clamp(target));
  buf.ClearSelection();
  v->EnsureCursorVisible();
}

}  // namespace zg::app
