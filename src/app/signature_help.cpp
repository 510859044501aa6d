/*
 * Decides when to ask the language server for a signature and keeps the box in step with the
 * cursor. Request and Typed record the document and, for a new call, the cursor as its anchor,
 * then ask. Follow compares the present text version and cursor with those of the last question,
 * and asks again or closes. An answer reaches the box only if that state still holds when it
 * arrives.
 */
#include "app/signature_help.hpp"

#include <algorithm>

#include "editor/view.hpp"
#include "platform/unicode.hpp"

namespace zg::app {

SignatureHelp::SignatureHelp(Host& host, LanguageCommands& language) : host_(host), language_(language) {}

bool SignatureHelp::Offered() const {
  return language_.Offering(&lsp::ServerCapabilities::SignatureHelp) != nullptr;
}

void SignatureHelp::Request() {
  auto doc = language_.DocumentFor(&lsp::ServerCapabilities::SignatureHelp, "The language server gives no signatures");
  if (!doc) return;
  open_ = true;
  doc_ = doc;
  anchor_ = host_.activeView()->Cursor();
  ask();
}

void SignatureHelp::Typed(const KeyEvent& key) {
  if (key.key != Key::Rune || key.mods & (ModCtrl | ModAlt)) return;
  if (key.ch == U')' && open_) {
    Close();
    return;
  }
  auto caps = language_.Session().Capabilities();
  std::string typed = unicode::Encode(std::u32string(1, key.ch));
  auto names = [&](const std::vector<std::string>& list) { return std::find(list.begin(), list.end(), typed) != list.end(); };
  // Retrigger characters count only while a call is open; they never open one.
  if (!caps.SignatureHelp || !(names(caps.SignatureTriggers) || (open_ && names(caps.SignatureRetriggers)))) return;
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc || doc->Untitled()) return;
  // A trigger inside a call already shown asks again for the same call.
  if (!open_ || doc != doc_.lock()) anchor_ = v->Cursor();
  open_ = true;
  doc_ = doc;
  ask();
}

bool SignatureHelp::inCall() const {
  auto* v = host_.activeView();
  auto doc = host_.activeDocument();
  if (!v || !doc || doc != doc_.lock()) return false;
  buffer::Position c = v->Cursor();
  return c.Line == anchor_.Line && c.Col >= anchor_.Col;
}

void SignatureHelp::Follow() {
  if (!open_) return;
  if (!inCall()) {
    Close();
    return;
  }
  // inCall has just matched this document with the active one, so neither it nor the view is null
  // here.
  auto doc = doc_.lock();
  if (doc->Version() != version_ || host_.activeView()->Cursor() != asked_) ask();
}

bool SignatureHelp::HandleKey(const KeyEvent& key) {
  if (!open_ || !key.Is(Key::Esc)) return false;
  // Esc counts as handled only if the box was on screen. While an answer is still awaited, the
  // call is closed but the key goes on to others.
  bool shown = box_.Visible();
  Close();
  return shown;
}

// A question under way is not cancelled; its answer is dropped when it finds open_ false.
void SignatureHelp::Close() {
  open_ = false;
  box_.Hide();
}

void SignatureHelp::ask() {
  auto* v = host_.activeView();
  auto doc = doc_.lock();
  if (!v || !doc) return;
  language_.SendChanges(true);
  const buffer::Buffer& buf = v->Buffer();
  // Recorded before the answer comes, so that Follow does not repeat the same question every frame
  // while waiting.
  version_ = doc->Version();
  asked_ = v->Cursor();
  AskedAbout about{doc, version_};
  buffer::Position at = asked_;
  language_.ask<lsp::SignatureHelp>(
      LanguageCommands::Ask::Signature,
      [&](Language::Answer<lsp::SignatureHelp> answer) {
        return language_.Session().SignatureHelp(buf.Path(), at.Line, at.Col, buf.Line(at.Line), std::move(answer));
      },
      [this, about, at](Result<lsp::SignatureHelp> help) {
        auto* v = host_.activeView();
        if (!open_ || !about.Unchanged() || !v || v->Cursor() != at) return;  // a newer question follows
        if (!help || help->Signatures.empty()) {
          Close();
          return;
        }
        auto [x, y] = v->CursorScreenPosition();
        box_.Show(*help, x, y, host_.desktop().Bounds());
      });
}

}  // namespace zg::app
