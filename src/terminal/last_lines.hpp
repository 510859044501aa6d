#pragma once
// The end of what a terminal shows, as text: for a short glimpse of a program's output
// elsewhere than in its window.

#include <string>
#include <vector>

#include "terminal/screen.hpp"

namespace zg::terminal {

// The last count lines of the scrollback followed by the screen, ending at the last line that
// holds more than blanks; each line without its trailing blanks. Fewer when there are fewer.
std::vector<std::string> LastLines(const Screen& screen, int count);

}  // namespace zg::terminal
