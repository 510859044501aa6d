/*
 * Colours Golo source one line at a time. A line begins by finishing whatever the line before left
 * open, then is cut into tokens from left to right, and the Carry value it returns tells the next
 * line what is still open. That value is the only state passed between lines, so recolouring can
 * start at any line whose incoming Carry is known. The scanner holds the cursor; helpers move it
 * forward and emit spans in order, and text that gets no span stays uncoloured. The same line
 * function serves both Highlight and the registry entry.
 */
#include "gololang/colourer.hpp"

#include "platform/unicode.hpp"
#include "syntax/registry.hpp"
#include "syntax/scan_lines.hpp"
#include "syntax/word_table.hpp"

namespace zg::gololang {

namespace {

using namespace syntax;

// What a line leaves open for the next one.
enum Carry : std::uint8_t { nothingOpen, blockCommentOpen, stringOpen, multilineStringOpen, charOpen };

// takeWord looks here before it applies its rules on capitals and parentheses, so an entry wins
// over both: DynamicObject is a builtin rather than a type, and println( a builtin rather than a
// function.
const WordTable knownWords = {
    {"and", ClassKeyword}, {"augment", ClassKeyword}, {"augmentation", ClassKeyword},
    {"await", ClassKeyword}, {"break", ClassKeyword}, {"case", ClassKeyword}, {"catch", ClassKeyword},
    {"continue", ClassKeyword}, {"else", ClassKeyword}, {"finally", ClassKeyword}, {"for", ClassKeyword},
    {"foreach", ClassKeyword}, {"function", ClassKeyword}, {"if", ClassKeyword}, {"import", ClassKeyword},
    {"in", ClassKeyword}, {"is", ClassKeyword}, {"isnt", ClassKeyword}, {"let", ClassKeyword},
    {"local", ClassKeyword}, {"match", ClassKeyword}, {"module", ClassKeyword}, {"not", ClassKeyword},
    {"oftype", ClassKeyword}, {"or", ClassKeyword}, {"orIfNull", ClassKeyword}, {"otherwise", ClassKeyword},
    {"return", ClassKeyword}, {"spawn", ClassKeyword}, {"struct", ClassKeyword}, {"then", ClassKeyword},
    {"throw", ClassKeyword}, {"try", ClassKeyword}, {"union", ClassKeyword}, {"var", ClassKeyword},
    {"when", ClassKeyword}, {"while", ClassKeyword}, {"with", ClassKeyword},

    {"true", ClassConstant}, {"false", ClassConstant}, {"null", ClassConstant},

    {"DynamicObject", ClassBuiltin}, {"abs", ClassBuiltin}, {"appendFile", ClassBuiltin},
    {"array", ClassBuiltin}, {"chanClose", ClassBuiltin}, {"chanReceive", ClassBuiltin},
    {"chanSend", ClassBuiltin}, {"channel", ClassBuiltin}, {"currentAbsDir", ClassBuiltin},
    {"currentDir", ClassBuiltin}, {"currentTime", ClassBuiltin}, {"currentTimeMillis", ClassBuiltin},
    {"currentTimeNano", ClassBuiltin}, {"dateString", ClassBuiltin}, {"dateTimeString", ClassBuiltin},
    {"deleteFile", ClassBuiltin}, {"escapeJSON", ClassBuiltin}, {"execCombinedOutput", ClassBuiltin},
    {"execCommand", ClassBuiltin}, {"fileExists", ClassBuiltin}, {"fileInfo", ClassBuiltin},
    {"float", ClassBuiltin}, {"formatTime", ClassBuiltin}, {"fromJSON", ClassBuiltin},
    {"getenv", ClassBuiltin}, {"head", ClassBuiltin}, {"httpDelete", ClassBuiltin},
    {"httpDeleteStream", ClassBuiltin}, {"httpGet", ClassBuiltin}, {"httpGetStream", ClassBuiltin},
    {"httpPost", ClassBuiltin}, {"httpPostStream", ClassBuiltin}, {"httpPut", ClassBuiltin},
    {"httpPutStream", ClassBuiltin}, {"httpServe", ClassBuiltin}, {"httpStop", ClassBuiltin},
    {"information", ClassBuiltin}, {"int", ClassBuiltin}, {"isNotNull", ClassBuiltin},
    {"isNull", ClassBuiltin}, {"len", ClassBuiltin}, {"length", ClassBuiltin}, {"list", ClassBuiltin},
    {"listDir", ClassBuiltin}, {"map", ClassBuiltin}, {"mcpAddResource", ClassBuiltin},
    {"mcpAddTool", ClassBuiltin}, {"mcpCallTool", ClassBuiltin}, {"mcpConnectHTTP", ClassBuiltin},
    {"mcpConnectStdio", ClassBuiltin}, {"mcpCreateServer", ClassBuiltin}, {"mcpDisconnect", ClassBuiltin},
    {"mcpListResources", ClassBuiltin}, {"mcpListTools", ClassBuiltin}, {"mcpReadResource", ClassBuiltin},
    {"mcpRunHTTP", ClassBuiltin}, {"mcpRunStdio", ClassBuiltin}, {"mcpStopServer", ClassBuiltin},
    {"mkDir", ClassBuiltin}, {"mutex", ClassBuiltin}, {"mutexLock", ClassBuiltin},
    {"mutexUnlock", ClassBuiltin}, {"now", ClassBuiltin}, {"observable", ClassBuiltin},
    {"observableFilter", ClassBuiltin}, {"observableGet", ClassBuiltin}, {"observableMap", ClassBuiltin},
    {"observableOnChange", ClassBuiltin}, {"observableSet", ClassBuiltin},
    {"openAIChatCompletion", ClassBuiltin}, {"openAIChatCompletionStream", ClassBuiltin},
    {"openAICreateEmbedding", ClassBuiltin}, {"openAINewClient", ClassBuiltin}, {"parseTime", ClassBuiltin},
    {"pow", ClassBuiltin}, {"print", ClassBuiltin}, {"println", ClassBuiltin}, {"push", ClassBuiltin},
    {"raise", ClassBuiltin}, {"range", ClassBuiltin}, {"read", ClassBuiltin}, {"readFile", ClassBuiltin},
    {"readln", ClassBuiltin}, {"require", ClassBuiltin}, {"requireNotNull", ClassBuiltin},
    {"set", ClassBuiltin}, {"setenv", ClassBuiltin}, {"sharedGet", ClassBuiltin},
    {"sharedSet", ClassBuiltin}, {"sharedState", ClassBuiltin}, {"sharedUpdate", ClassBuiltin},
    {"sleep", ClassBuiltin}, {"sqrt", ClassBuiltin}, {"str", ClassBuiltin}, {"tail", ClassBuiltin},
    {"template", ClassBuiltin}, {"timeString", ClassBuiltin}, {"toJSON", ClassBuiltin},
    {"tuiClick", ClassBuiltin}, {"tuiComponentIds", ClassBuiltin}, {"tuiDisplayWidth", ClassBuiltin},
    {"tuiEmit", ClassBuiltin}, {"tuiFocus", ClassBuiltin}, {"tuiFrame", ClassBuiltin},
    {"tuiGetProp", ClassBuiltin}, {"tuiHasComponent", ClassBuiltin}, {"tuiHide", ClassBuiltin},
    {"tuiIsFocused", ClassBuiltin}, {"tuiIsVisible", ClassBuiltin}, {"tuiLoad", ClassBuiltin},
    {"tuiLoadStyle", ClassBuiltin}, {"tuiNew", ClassBuiltin}, {"tuiOff", ClassBuiltin},
    {"tuiOn", ClassBuiltin}, {"tuiQuit", ClassBuiltin}, {"tuiRenderMarkdown", ClassBuiltin},
    {"tuiRun", ClassBuiltin}, {"tuiSetProp", ClassBuiltin}, {"tuiShow", ClassBuiltin},
    {"tuiSize", ClassBuiltin}, {"tuiWheel", ClassBuiltin}, {"tuiZoneOf", ClassBuiltin},
    {"tupleFromArray", ClassBuiltin}, {"type", ClassBuiltin}, {"uiConfirm", ClassBuiltin},
    {"uiError", ClassBuiltin}, {"uiGetColorCode", ClassBuiltin}, {"uiInfo", ClassBuiltin},
    {"uiMarkdownRender", ClassBuiltin}, {"uiMarkdownStreamAppend", ClassBuiltin},
    {"uiMarkdownStreamEnd", ClassBuiltin}, {"uiMarkdownStreamStart", ClassBuiltin},
    {"uiPrint", ClassBuiltin}, {"uiPrintMultiStyle", ClassBuiltin}, {"uiPrintln", ClassBuiltin},
    {"uiPrompt", ClassBuiltin}, {"uiPromptMultiline", ClassBuiltin}, {"uiPromptPassword", ClassBuiltin},
    {"uiSpinnerError", ClassBuiltin}, {"uiSpinnerNew", ClassBuiltin}, {"uiSpinnerSetFrames", ClassBuiltin},
    {"uiSpinnerSetPrefix", ClassBuiltin}, {"uiSpinnerSetSuffix", ClassBuiltin},
    {"uiSpinnerStart", ClassBuiltin}, {"uiSpinnerStop", ClassBuiltin}, {"uiSpinnerSuccess", ClassBuiltin},
    {"uiSuccess", ClassBuiltin}, {"uiWarning", ClassBuiltin}, {"vector", ClassBuiltin},
    {"wasmCallNumbers", ClassBuiltin}, {"wasmCallString", ClassBuiltin}, {"wasmClose", ClassBuiltin},
    {"wasmHasFunction", ClassBuiltin}, {"wasmLoad", ClassBuiltin},
    {"wasmRegisterStringHandler", ClassBuiltin}, {"wasmShutdown", ClassBuiltin},
    {"writeFile", ClassBuiltin},
};

// Characters in these ranges may start or continue a name, so 😀 is coloured as an identifier.
// Symbols outside them, such as ☃ (U+2603), are not and stay plain.
bool isEmoji(char32_t r) {
  return (r >= 0x1F600 && r <= 0x1F64F) || (r >= 0x1F300 && r <= 0x1F5FF) || (r >= 0x1F680 && r <= 0x1F6FF) ||
         (r >= 0x1F900 && r <= 0x1F9FF);
}

// ASCII is answered from the kind table and leaves digits out, since those start a number. Above
// ASCII, marks count as well as letters, so a name may even begin with a combining accent.
bool isIdentifierStart(char32_t r) {
  if (r < 0x80) return syntax::detail::asciiKind(r, syntax::detail::asciiLetter | syntax::detail::asciiUnderscore);
  return unicode::IsLetter(r) || unicode::IsMark(r) || isEmoji(r);
}

// Must accept whatever isIdentifierStart accepts, because takeWord relies on taking at least one
// character. Above ASCII the two are the same test.
bool isWordChar(char32_t r) {
  if (r < 0x80) return syntax::IsWordRune(r);
  return isIdentifierStart(r);
}

// Walks a quoted literal from the cursor (past its opening quote); reports whether it closed.
bool consumeQuoted(LineScanner& s, char32_t quote) {
  while (!s.AtEnd()) {
    char32_t r = s.Peek();
    // A backslash takes the next character with it, so the inner quote in "a\"b" does not close
    // the literal. As the last character of a line it leaves the literal open for the next line.
    if (r == U'\\') {
      s.Advance(2);
      continue;
    }
    s.Advance(1);
    if (r == quote) return true;
  }
  return false;
}

// Expects the cursor on the opening quote and keeps that position, so the span covers both quotes.
// If the line ends first, the span runs to its end and ifOpen is handed on.
Carry takeQuoted(LineScanner& s, char32_t quote, Class c, Carry ifOpen) {
  std::int64_t start = s.Pos();
  s.Advance(1);
  bool closed = consumeQuoted(s, quote);
  s.Emit(start, s.Pos(), c);
  return closed ? nothingOpen : ifOpen;
}

// For a literal begun on an earlier line. The span starts at column 0, so this may only run before
// anything else on the line has been scanned.
Carry finishQuoted(LineScanner& s, char32_t quote, Class c, Carry ifOpen) {
  bool closed = consumeQuoted(s, quote);
  s.Emit(0, s.Pos(), c);
  return closed ? nothingOpen : ifOpen;
}

// Picks the closing rule that matches what was left open and returns the same value again if this
// line does not close it. Triple-quoted strings use the block comment calls, since both simply run
// to a fixed delimiter; only the delimiter and the class differ.
Carry finishOpen(LineScanner& s, Carry open) {
  switch (open) {
    case blockCommentOpen:
      return s.FinishBlockComment(U"----", ClassComment) ? nothingOpen : blockCommentOpen;
    case stringOpen:
      return finishQuoted(s, U'"', ClassString, stringOpen);
    case multilineStringOpen:
      return s.FinishBlockComment(U"\"\"\"", ClassString) ? nothingOpen : multilineStringOpen;
    case charOpen:
      return finishQuoted(s, U'\'', ClassChar, charOpen);
    default:
      return nothingOpen;
  }
}

// Takes decimal forms only, so 0x1F comes out as the number 0 followed by the identifier x1F.
void takeNumber(LineScanner& s) {
  std::int64_t start = s.Pos();
  s.SkipWhile(syntax::IsDigit);
  // The dot belongs to the number only when a digit follows. This keeps 1..5 as a number, a range
  // operator and a number, and leaves the dot of "1." as punctuation.
  if (s.Peek() == U'.' && syntax::IsDigit(s.Peek(1))) {
    s.Advance(1);
    s.SkipWhile(syntax::IsDigit);
  }
  // The exponent letter is taken even when no digits follow: 1else gives the number 1e and the
  // identifier lse.
  if (s.Peek() == U'e' || s.Peek() == U'E') {
    s.Advance(1);
    if (s.Peek() == U'+' || s.Peek() == U'-') s.Advance(1);
    s.SkipWhile(syntax::IsDigit);
  }
  // The suffixes are tried one after the other, so 7LF is a single number.
  if (s.Peek() == U'L') s.Advance(1);
  if (s.Peek() == U'F' || s.Peek() == U'f') s.Advance(1);
  s.Emit(start, s.Pos(), ClassNumber);
}

// Runs right after import or module. If no name follows, only the spaces are used up and the
// normal scan goes on, so in "import 1" the 1 is still a number.
void takeModulePath(LineScanner& s) {
  s.SkipSpaces();
  if (!isIdentifierStart(s.Peek())) return;
  std::int64_t start = s.Pos();
  s.SkipWhile(isWordChar);
  // A dot joins the path only if a name starts directly after it. In "x. y" the path ends at x,
  // and the dot and y are scanned as ordinary tokens.
  while (s.Peek() == U'.' && isIdentifierStart(s.Peek(1))) {
    s.Advance(1);
    s.SkipWhile(isWordChar);
  }
  s.Emit(start, s.Pos(), ClassType);
}

// The caller has checked that a name starts here, so the word is never empty and word[0] exists.
// The class is settled in order: known word, ASCII capital first letter, then an opening
// parenthesis directly after the word. With a space between, as in "foo (x)", the word stays an
// identifier.
void takeWord(LineScanner& s) {
  std::int64_t start = s.Pos();
  s.SkipWhile(isWordChar);
  std::u32string_view word = s.Line().substr(start, s.Pos() - start);
  Class c = ClassIdentifier;
  if (auto known = knownWords.Find(word)) {
    c = *known;
  } else if (word[0] >= U'A' && word[0] <= U'Z') {
    c = ClassType;
  } else if (s.Peek() == U'(') {
    c = ClassFunction;
  }
  s.Emit(start, s.Pos(), c);
  // The keyword's own span is already out, so what follows it can be emitted in order.
  if (word == U"import" || word == U"module") {
    takeModulePath(s);
  } else if (word == U"function") {
    s.SkipSpaces();
    // The declared name skips the word table, so a function named like a builtin is still coloured
    // as a function where it is declared.
    if (isIdentifierStart(s.Peek())) s.TakeWhile(ClassFunction, isWordChar);
  }
}

// Needs a cursor that is not at the end of the line. Each path moves it by at least one character,
// which is what ends the loop in scanLine. Only an unclosed comment, string or character literal
// returns something other than nothingOpen.
Carry scanToken(LineScanner& s) {
  char32_t r = s.Peek();
  switch (r) {
    case U' ':
    case U'\t':
      s.SkipSpaces();
      return nothingOpen;
    case U'#':
      s.TakeRest(ClassComment);
      return nothingOpen;
    case U'-':
      // Tested before the operator rule, which would otherwise take the dashes as one run. Three
      // dashes are still an operator, while a fifth is part of the comment.
      if (s.HasPrefix(0, U"----")) {
        return s.OpenBlockComment(U"----", U"----", ClassComment) ? nothingOpen : blockCommentOpen;
      }
      break;
    case U'"':
      // Must come before the single quote rule, which would read the first two quotes as an empty
      // string and the third as the start of another.
      if (s.HasPrefix(0, U"\"\"\"")) {
        return s.OpenBlockComment(U"\"\"\"", U"\"\"\"", ClassString) ? nothingOpen : multilineStringOpen;
      }
      return takeQuoted(s, U'"', ClassString, stringOpen);
    case U'\'':
      return takeQuoted(s, U'\'', ClassChar, charOpen);
    case U'.':
      // Two or more dots form one operator, as in a...b; a lone dot is punctuation.
      if (s.Peek(1) == U'.') {
        s.TakeWhile(ClassOperator, [](char32_t c) { return c == U'.'; });
      } else {
        s.Take(1, ClassPunctuation);
      }
      return nothingOpen;
    case U'$':
      s.Take(1, ClassPunctuation);
      return nothingOpen;
    default:
      break;
  }
  if (syntax::IsDigit(r)) {
    takeNumber(s);
  } else if (isIdentifierStart(r)) {
    takeWord(s);
  } else if (IsOperatorRune(r)) {
    s.TakeWhile(ClassOperator, IsOperatorRune);
  } else if (IsPunctuationRune(r)) {
    s.Take(1, ClassPunctuation);
  } else {
    // An unknown character such as @ gets no span but must still be stepped over, or the scan
    // would never end.
    s.Advance(1);
  }
  return nothingOpen;
}

Carry scanLine(LineScanner& s, Carry open) {
  // If the construct stays open, the cursor is at the end of the line, the loop does not run and
  // the value passes on unchanged; an empty line inside a comment works this way. Otherwise the
  // last token decides, since anything left open has already taken the rest of the line.
  Carry carry = finishOpen(s, open);
  while (!s.AtEnd()) carry = scanToken(s);
  return carry;
}

}  // namespace

syntax::LineColourer Colourer() { return syntax::MakeLineColourer<Carry, scanLine>(); }

// Goes straight to the colourer, so it works without Register having been called.
syntax::Colouring Highlight(std::string_view src) { return syntax::ScanLines(src, Colourer()); }

// Ties the name, the file extension and the interpreter name to the colourer, so lookups by
// language or by file only find Golo after this has run.
void Register() {
  syntax::Definition d;
  d.Language = "golo";
  d.Extensions = {".golo"};
  d.Shebangs = {"golo"};
  d.Colourer = Colourer();
  syntax::Register(std::move(d));
}

}  // namespace zg::gololang
