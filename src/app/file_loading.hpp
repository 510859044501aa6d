#pragma once
// Reading a large file for Open. A file smaller than loadInBackgroundBytes is read at once, as
// any command is carried out. A larger one is read on a thread of its own while a dialog says so
// and how far it got, and the loop goes on drawing; Esc (or Cancel) stops the reading, and then
// no window opens and nothing else changes. A file that cannot be read (too large for the memory
// its buffer would need, among others) shows "Cannot open" with the reason.

#include <cstdint>
#include <functional>
#include <string>

#include "app/host.hpp"
#include "buffer/buffer.hpp"

namespace zg::app {

// Files from this size on are read off the loop: reading them takes a noticeable time.
inline constexpr std::int64_t loadInBackgroundBytes = std::int64_t{64} << 20;

// Whether the file is large enough to be read off the loop.
bool LoadsInBackground(const std::string& path);
// Reads the file on a thread of its own behind the dialog; done gets the buffer on the loop,
// unless the reading was stopped or failed (the user is told why).
void LoadInBackground(Host& host, const std::string& path, std::function<void(buffer::Buffer)> done);

}  // namespace zg::app
