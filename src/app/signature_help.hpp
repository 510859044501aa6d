#pragma once
// Signature help: typing a character the server names for it (such as "(" or ",") asks for the
// signature of the call being typed, shown in the signature box. While the box is up it
// follows the cursor, asking again as the user types or moves within the call; it closes on
// ")", Esc, leaving the call (another line, or back before where it opened), or an answer
// with no signature.

#include <memory>

#include "app/host.hpp"
#include "app/language_commands.hpp"
#include "app/signature_box.hpp"

namespace zg::app {

class SignatureHelp {
 public:
  SignatureHelp(Host& host, LanguageCommands& language);

  // Code ▸ Signature help: asks at the cursor now.
  void Request();
  bool Offered() const;
  // A key the active editor took: a trigger character asks, ")" closes.
  void Typed(const KeyEvent& key);
  // Once a frame: closes the box when the cursor left the call, asks again when it moved or
  // the text changed within it.
  void Follow();
  // Esc closes the box while it shows.
  bool HandleKey(const KeyEvent& key);
  // Closes it: a dialog opened, a window closed, the screen changed size.
  void Close();
  SignatureBox& Box() { return box_; }

 private:
  void ask();
  // Whether the cursor of the active window is still in the call the box opened for.
  bool inCall() const;

  Host& host_;
  LanguageCommands& language_;
  SignatureBox box_;
  bool open_ = false;  // asked for or shown, and following the cursor
  std::weak_ptr<workspace::Document> doc_;
  buffer::Position anchor_;  // the cursor when it opened
  // What the last question was about: the text's version and the cursor.
  std::uint64_t version_ = 0;
  buffer::Position asked_;
};

}  // namespace zg::app
