/*
 * Checks the container build file colourer by comparing marked-up text with the expected markup.
 * In the expected strings each span is written as its class and text between guillemets, and text
 * outside them must have no span. Blanks and line breaks are compared too, so a span that is one
 * code point too long fails.
 */
#include "syntax/dockerfile.hpp"

#include <gtest/gtest.h>

#include "syntax/test_support.hpp"

namespace zg::syntax {
namespace {

// Several cases pin where one token ends and the next begins: "8080/tcp" is a number up to the
// slash, which then starts a word, and "-b" is an uncoloured hyphen before an identifier. "FROMx"
// and "install" cover the step back after a failed instruction lookup. The last case shows that
// "&&" on a continuation line stays plain.
TEST(DockerfileColourerTest, Lines) {
  const testing::ColourCase cases[] = {
      {"FROM golang:1.22 AS build", "«keyword:FROM» «identifier:golang:1.22» «keyword:AS» «identifier:build»"},
      {"RUN --mount=type=cache make",
       "«keyword:RUN» «attribute:--mount»«punctuation:=»«identifier:type»«punctuation:=»«identifier:cache» «identifier:make»"},
      {"run echo", "«keyword:run» «identifier:echo»"},
      {"install x", "«identifier:install» «identifier:x»"},
      {"FROMx", "«identifier:FROMx»"},
      {"HEALTHCHECK none", "«keyword:HEALTHCHECK» «keyword:none»"},
      {"  # comment", "  «comment:# comment»"},
      {"   ", "   "},
      {"ENV A=\"b c\" D='e' ${X}y $Y $",
       "«keyword:ENV» «identifier:A»«punctuation:=»«string:\"b c\"» «identifier:D»«punctuation:=»«string:'e'» "
       "«builtin:${X}»«identifier:y» «builtin:$Y» «builtin:$»"},
      {"ARG ${X", "«keyword:ARG» «builtin:${X»"},
      {"EXPOSE 8080/tcp 1.2.3", "«keyword:EXPOSE» «number:8080»«identifier:/tcp» «number:1.2.3»"},
      {"RUN make \\", "«keyword:RUN» «identifier:make» «operator:\\»"},
      {"RUN a\\b", "«keyword:RUN» «identifier:a»\\«identifier:b»"},
      {"COPY --from=build /app ./ # x",
       "«keyword:COPY» «attribute:--from»«punctuation:=»«identifier:build» «identifier:/app» «identifier:./» «comment:# x»"},
      {"CMD [\"a\", \"b\"]", "«keyword:CMD» «punctuation:[»«string:\"a\"»«punctuation:,» «string:\"b\"»«punctuation:]»"},
      {"--x\t=y", "«attribute:--x\t»«punctuation:=»«identifier:y»"},  // a flag ends at a blank, not a tab
      {"LABEL a=1 -b", "«keyword:LABEL» «identifier:a»«punctuation:=»«number:1» -«identifier:b»"},
      {"RUN a \\\n    && b", "«keyword:RUN» «identifier:a» «operator:\\»\n    && «identifier:b»"},
  };
  // The input is streamed on failure, which tells the table rows apart.
  for (const auto& c : cases) EXPECT_EQ(testing::HighlightMarkup("dockerfile", c.text), c.want) << c.text;
}

}  // namespace
}  // namespace zg::syntax
