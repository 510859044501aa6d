/*
 * Marks the other places of the symbol at the cursor. Follow compares the current window,
 * document, version and cursor with the last ones seen and restarts a timer when they differ. When
 * it runs out, ask is posted to the loop, checks that nothing moved and sends the request; the
 * answer goes to the window it was asked for.
 */
#include "app/highlights.hpp"

#include "app/pane.hpp"
#include "editor/view.hpp"
#include "lsp/columns.hpp"

namespace zg::app {

Highlights::Highlights(Host& host, LanguageCommands& language) : host_(host), language_(language) {}

std::optional<Highlights::spot> Highlights::here() const {
  auto w = host_.desktop().Active();
  auto doc = host_.activeDocument();
  auto* v = host_.activeView();
  if (!w || !doc || !v || doc->Untitled()) return std::nullopt;
  return spot{w, doc, doc->Version(), v->Cursor()};
}

void Highlights::Follow() {
  auto now = here();
  if (now == seen_) return;
  seen_ = now;
  if (!now) return;
  const Language& session = language_.Session();
  if (!session.Ready() || !session.Capabilities().DocumentHighlight) return;
  if (!idle_) idle_ = std::make_unique<Timer>([this] { host_.post([this] { ask(); }); });
  idle_->Reset(highlightDelay);
}

void Highlights::ask() {
  auto now = here();
  // Follow leaves a running timer alone when no editor is active any more, so that case ends here
  // too.
  if (!now || now != seen_) return;  // the cursor moved on: its own wait runs
  auto doc = now->doc.lock();
  language_.SendChanges(true);
  buffer::Position at = now->cursor;
  const buffer::Buffer& buf = doc->Buffer();
  using Found = std::vector<lsp::DocumentHighlight>;
  language_.ask<Found>(
      LanguageCommands::Ask::Highlights,
      [&](Language::Answer<Found> answer) {
        return language_.Session().DocumentHighlights(buf.Path(), at.Line, at.Col, buf.Line(at.Line), std::move(answer));
      },
      [this, asked = *now](Result<Found> found) {
        auto window = asked.window.lock();
        auto doc = asked.doc.lock();
        auto* pane = window ? host_.paneOf(*window) : nullptr;
        auto* view = pane ? pane->Editor() : nullptr;
        // Ranges found in an older text would mark the wrong places in this one.
        if (!view || !doc || doc->Version() != asked.version) return;
        std::vector<buffer::Range> ranges;
        // A failed request leaves the ranges empty, which takes the old highlights away.
        if (found) {
          const buffer::Buffer& buf = doc->Buffer();
          for (const auto& h : *found) {
            auto runes = [&](const lsp::Position& p) {
              // The server counts UTF-16 units, the buffer runes: after an emoji and a letter,
              // character 3 is column 2.
              return buf.Clamp({p.Line, lsp::UTF16ToRune(buf.Line(p.Line), p.Character)});
            };
            ranges.push_back({runes(h.Range.Start), runes(h.Range.End)});
          }
        }
        view->SetHighlights(std::move(ranges));
      });
}

}  // namespace zg::app
