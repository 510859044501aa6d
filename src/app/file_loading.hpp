#pragma once
// Opening a file into an editor window, for Open once no window shows it. A file smaller than
// loadInBackgroundBytes is read at once, as any command is carried out. A larger one is read on
// a thread of its own while a dialog says so and how far it got, and the loop goes on drawing;
// Esc (or Cancel) stops the reading, and then no window opens and nothing else changes. A file
// that cannot be opened (too large for the memory its buffer would need, among others) shows
// "Cannot open" with the reason; one whose line ends are mixed says in the status bar how it
// will be saved.

#include <cstdint>
#include <string>

#include "app/host.hpp"

namespace zg::app {

// Files from this size on are read off the loop: reading them takes a noticeable time.
inline constexpr std::int64_t loadInBackgroundBytes = std::int64_t{64} << 20;

void LoadFile(Host& host, const std::string& path);

}  // namespace zg::app
