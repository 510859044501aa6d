#pragma once
// Highlights of the symbol under the cursor: once the cursor has rested highlightDelay in an
// editor window, the server is asked where else the symbol appears in the document, and the
// window shows those places until the text changes or the cursor rests somewhere else.

#include <chrono>
#include <memory>

#include "app/host.hpp"
#include "app/language_commands.hpp"
#include "platform/timer.hpp"

namespace zg::app {

inline constexpr std::chrono::milliseconds highlightDelay{250};

class Highlights {
 public:
  Highlights(Host& host, LanguageCommands& language);

  // Once a frame: a cursor that moved, or text that changed, starts the wait anew.
  void Follow();

 private:
  struct spot {
    std::weak_ptr<ui::Window> window;
    std::weak_ptr<workspace::Document> doc;
    std::uint64_t version = 0;
    buffer::Position cursor;
    bool operator==(const spot& o) const {
      return window.lock() == o.window.lock() && doc.lock() == o.doc.lock() && version == o.version && cursor == o.cursor;
    }
  };
  std::optional<spot> here() const;
  void ask();

  Host& host_;
  LanguageCommands& language_;
  std::optional<spot> seen_;
  std::unique_ptr<Timer> idle_;
};

}  // namespace zg::app
