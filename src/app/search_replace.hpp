#pragma once
// Replacing with a question at each match: from the cursor to the end of the text and on from
// its start back to where it began, each match is selected and shown, and a small dialog
// asks Yes, No, All or Cancel. Everything it replaces is one undo step; the status bar says
// how many were replaced.

#include <memory>
#include <string>

#include "app/host.hpp"
#include "search/matcher.hpp"
#include "ui/window.hpp"

namespace zg::app {

// Starts in the editor window's view; the questions follow one another on the modal stack.
void ReplaceWithPrompts(Host& host, const std::shared_ptr<ui::Window>& window, search::Matcher matcher,
                        std::string replacement);

// "Replaced 3 matches", or "%q not found" when there was no match.
std::string ReplacedMessage(int replaced, bool found, const std::string& needle);

// Marks the matcher's matches on the lines the view shows.
void MarkMatches(editor::View& view, const search::Matcher& matcher);

}  // namespace zg::app
