#include "app/rename.hpp"

#include <fmt/format.h>

#include "app/plural.hpp"
#include "app/server_edits.hpp"
#include "editor/view.hpp"
#include "jsonrpc/response_error.hpp"
#include "lsp/columns.hpp"
#include "platform/unicode.hpp"
#include "ui/standard_dialogs.hpp"

namespace zg::app {

std::string WordAt(const buffer::Buffer& buf, buffer::Position at) {
  int from = at.Col, to = at.Col;
  while (from > 0 && buffer::IsWordRune(buf.RuneAt(at.Line, from - 1))) --from;
  while (to < buf.LineLen(at.Line) && buffer::IsWordRune(buf.RuneAt(at.Line, to))) ++to;
  std::u32string runes;
  buf.AppendLineRunes(at.Line, from, to, runes);
  return unicode::Encode(runes);
}

std::string ServerMessage(const Error& err) {
  const auto* refused = jsonrpc::AsResponseError(err);
  return refused ? refused->Message : err.Message();
}

Rename::Rename(Host& host, LanguageCommands& language) : host_(host), language_(language) {}

bool Rename::Offered() const { return language_.Offering(&lsp::ServerCapabilities::Rename) != nullptr; }

void Rename::Start() {
  auto doc = language_.DocumentFor(&lsp::ServerCapabilities::Rename, "The language server does not rename symbols");
  if (!doc) return;
  auto* v = host_.activeView();
  Language& session = language_.Session();
  language_.SendChanges(true);
  buffer::Buffer& buf = v->Buffer();
  buffer::Position at = buf.Cursor();
  AskedAbout about{doc, doc->Version()};
  std::string word = WordAt(buf, at);
  if (!session.Capabilities().PrepareRename) {
    prompt(about, at, word);
    return;
  }
  using Prepared = std::optional<lsp::PrepareRename>;
  language_.ask<Prepared>(
      LanguageCommands::Ask::Rename,
      [&](Language::Answer<Prepared> answer) {
        return session.PrepareRename(buf.Path(), at.Line, at.Col, buf.Line(at.Line), std::move(answer));
      },
      [this, about, at, word](Result<Prepared> prepared) {
        auto doc = about.doc.lock();
        if (!about.Unchanged() || !doc) return;
        if (!prepared) {
          host_.Message("Cannot rename here: " + ServerMessage(prepared.error()));
          return;
        }
        if (!*prepared) {
          host_.Message("Nothing to rename here");
          return;
        }
        std::string name = (*prepared)->Placeholder;
        if (name.empty() && (*prepared)->Range && (*prepared)->Range->Start.Line == (*prepared)->Range->End.Line) {
          const lsp::Range& r = *(*prepared)->Range;
          const buffer::Buffer& buf = doc->Buffer();
          std::string line = buf.Line(r.Start.Line);
          int from = lsp::UTF16ToRune(line, r.Start.Character), to = lsp::UTF16ToRune(line, r.End.Character);
          std::u32string runes;
          buf.AppendLineRunes(r.Start.Line, from, to, runes);
          name = unicode::Encode(runes);
        }
        prompt(about, at, name.empty() ? word : name);
      });
}

void Rename::prompt(const AskedAbout& about, buffer::Position at, const std::string& name) {
  auto [dialog, input] = ui::NewPromptDialog("Rename symbol", "New name:", name, host_.screenRect());
  host_.pushModal(dialog, [this, about, at, name, input = input](ui::Result r) {
    if (r != ui::ResultOK) return;
    std::string newName(unicode::TrimSpace(input->Text()));
    if (newName.empty() || newName == name) return;
    if (!about.Unchanged()) {
      host_.Message("The text changed meanwhile: ask again to rename");
      return;
    }
    ask(about, at, name, newName);
  });
}

void Rename::ask(const AskedAbout& about, buffer::Position at, const std::string& oldName, const std::string& newName) {
  auto doc = about.doc.lock();
  if (!doc) return;
  language_.SendChanges(true);
  const buffer::Buffer& buf = doc->Buffer();
  language_.ask<lsp::WorkspaceEdit>(
      LanguageCommands::Ask::Rename,
      [&](Language::Answer<lsp::WorkspaceEdit> answer) {
        return language_.Session().Rename(buf.Path(), at.Line, at.Col, buf.Line(at.Line), newName, std::move(answer));
      },
      [this, about, oldName, newName](Result<lsp::WorkspaceEdit> edit) {
        if (!about.Unchanged()) {
          host_.Message("The text changed while the server worked: nothing was renamed");
          return;
        }
        if (!edit) {
          host_.Message("Cannot rename " + oldName + ": " + ServerMessage(edit.error()));
          return;
        }
        preview(newName, *edit);
      });
}

void Rename::preview(const std::string& newName, const lsp::WorkspaceEdit& edit) {
  auto converted = FromServer(edit, [this](const std::string& path, int version) {
    return language_.CheckVersion(path, version);
  });
  if (!converted) {
    host_.ShowMessage("Rename", "Nothing was renamed: " + converted.error().Message() + ".");
    return;
  }
  auto lines = PreviewLines(*converted, host_.documents());
  if (lines.empty()) {
    host_.Message("The server found nothing to rename");
    return;
  }
  std::size_t files = 0;
  for (const auto& change : converted->Changes) files += std::holds_alternative<workspace::FileEdit>(change) ? 1 : 0;
  std::string title = fmt::format("Rename to {}: {} in {}", newName, plural(EditCount(*converted), "change"),
                                  plural(static_cast<int>(files), "file"));
  auto [dialog, list] = ui::NewChoiceDialog(std::move(title), std::move(lines), 0, host_.screenRect());
  host_.pushModal(dialog, [this, newName, edit](ui::Result r) {
    if (r == ui::ResultOK) apply(newName, edit);
  });
}

void Rename::apply(const std::string& newName, const lsp::WorkspaceEdit& edit) {
  // Checked again: something may have changed a document while the preview was up.
  auto applied = language_.ApplyServerEdit(edit);
  if (!applied) {
    host_.ShowMessage("Rename", "Nothing was renamed: " + applied.error().Message() + ".");
    return;
  }
  host_.Message(fmt::format("Renamed to {}: {} in {}", newName, plural(applied->Edits, "change"),
                            plural(applied->Files, "file")));
}

}  // namespace zg::app
