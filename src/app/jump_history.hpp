#pragma once
// The way back: every jump (to a definition, a reference, a symbol, a problem, a line, a
// search result) first remembers where the cursor was, and Back and Forward walk those places
// across windows, opening a file again when its window was closed meanwhile.
//
// A remembered place moves with the text of its document, as a cursor would, while the
// document is open; once it closes, the place keeps its file, line and column.

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/host.hpp"
#include "buffer/position.hpp"

namespace zg::app {

// The places remembered; the oldest go first.
inline constexpr std::size_t maxJumps = 100;

class JumpHistory {
 public:
  explicit JumpHistory(Host& host);
  ~JumpHistory();
  JumpHistory(const JumpHistory&) = delete;
  JumpHistory& operator=(const JumpHistory&) = delete;

  // Remembers a place of a document before a jump leaves it. Places remembered after the one
  // Back went to are forgotten, as a browser forgets them.
  void Remember(const std::shared_ptr<workspace::Document>& doc, buffer::Position at);
  // Remembers the cursor of the active editor window, if there is one: what a jump calls.
  void RememberCursor();
  // Goes to the place remembered before the one the cursor is at, or after it.
  void Back();
  void Forward();
  bool CanGoBack() const { return at_ > 0; }
  bool CanGoForward() const { return at_ + 1 < places_.size(); }

 private:
  struct place {
    std::weak_ptr<workspace::Document> doc;
    std::string path;  // the file, for when the document is gone; empty when untitled
    buffer::Position at;
    std::weak_ptr<ui::Window> window;  // the window it was seen in
  };
  std::optional<place> here() const;
  bool same(const place& a, const place& b) const;
  void push(place p);
  // Replaces the place at i: the cursor moved away from where Back or Forward took it.
  void keep(std::size_t i, place p);
  // Takes the cursor to the place; false when its window and file are both gone.
  bool go(place& p);
  void follow(const std::shared_ptr<workspace::Document>& doc);
  void move(const workspace::Document& doc, const buffer::Edit& edit);
  void forget(workspace::Document& doc);

  Host& host_;
  std::vector<place> places_;
  // The place Back went to; places_.size() when the cursor is past the newest place.
  std::size_t at_ = 0;
  // The listeners that keep places on their text, by document id.
  std::map<std::uint64_t, std::pair<std::weak_ptr<workspace::Document>, std::uint64_t>> listening_;
};

}  // namespace zg::app
