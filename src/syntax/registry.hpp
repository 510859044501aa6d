#pragma once
// The process-wide table of languages: which files select them and how their text is coloured.
//
// The built-in languages are present from the first use; the start-up code adds its own with
// Register before anything reads the table, which is never changed afterwards, so readers take
// no lock.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/colouring.hpp"
#include "syntax/language.hpp"
#include "syntax/line_colourer.hpp"
#include "syntax/span.hpp"

namespace zg::syntax {

struct Definition {
  syntax::Language Language;
  std::vector<std::string> Extensions;  // with the dot, lower case: ".md"
  std::vector<std::string> Filenames;   // whole names, compared without regard to case
  std::vector<std::string> Shebangs;    // interpreter names of a "#!" first line
  // The whole-text colourer, may be absent. Register derives it from Colourer when only that
  // is given.
  std::function<Colouring(std::string_view)> Highlight;
  // The same colouring line by line, which is what the colouring cache uses; may be absent.
  LineColourer Colourer;
};

// Stores d under d.Language, replacing an earlier definition of that name.
void Register(Definition d);
// The names of all registered languages in ascending byte order.
std::vector<Language> Registered();
// The definition of a language, or null.
const Definition* Lookup(const Language& language);

// The language of a file from its path and the text of its first line, or the empty name.
Language LanguageOf(std::string_view path, std::string_view firstLine);

// Colours a whole text; a language that is not registered or has no colourer gives one empty
// list per line.
Colouring Highlight(const Language& language, std::string_view src);

}  // namespace zg::syntax
