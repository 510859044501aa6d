#pragma once
// The bytes an xterm sends for a key, as a program running in a terminal window expects them.

#include <string>

#include "platform/events.hpp"

namespace zg::terminal {

// The bytes for the key; empty when the key sends nothing. With applicationCursor set (the
// program asked for it with mode 1) the arrows, Home and End use their ESC O forms. Alt puts
// ESC before a character or a control byte; every other modifier is ignored.
std::string Encode(const KeyEvent& key, bool applicationCursor);

}  // namespace zg::terminal
