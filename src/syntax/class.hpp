#pragma once
// Highlight classes: what a coloured run of text is, independent of any theme.

#include <cstdint>
#include <string_view>

namespace zg::syntax {

enum Class : std::uint8_t {
  ClassIdentifier,
  ClassKeyword,
  ClassType,
  ClassBuiltin,
  ClassConstant,
  ClassFunction,
  ClassString,
  ClassChar,
  ClassNumber,
  ClassComment,
  ClassOperator,
  ClassPunctuation,
  ClassHeading,
  ClassTag,
  ClassAttribute,
  ClassEmphasis,
  ClassLink,
};

// The class's name ("keyword"); "unknown" for a value past the last class.
std::string_view String(Class c);
// The theme key the class is drawn with ("syntax.keyword"); "syntax.identifier" for a value
// past the last class.
std::string_view StyleKey(Class c);

}  // namespace zg::syntax
