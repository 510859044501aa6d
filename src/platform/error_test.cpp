/*
 * Pins down the text and the matching rules of errors: wrapping adds to the message while identity
 * and detail stay reachable through the causes. The quoting table pairs raw input with its exact
 * escaped form, and the last test ties error numbers to the shared identities.
 */
#include "platform/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace zg {
namespace {

const Error ErrSample = Error::Identity("sample");

TEST(Error, IdentitySurvivesWrapping) {
  Error wrapped = Wrapf(Wrapf(ErrSample, "inner {}", 1), "outer");
  EXPECT_EQ(wrapped.Message(), "outer: inner 1: sample");
  EXPECT_TRUE(Is(wrapped, ErrSample));
  EXPECT_FALSE(Is(wrapped, Error::Identity("sample")));  // same text, other identity
  EXPECT_FALSE(Is(Error("sample"), ErrSample));
  // This constructor takes the whole message as given, so the cause's text is not appended a
  // second time.
  Error placed(fmt::format("{}: empty name", ErrSample.Message()), ErrSample);
  EXPECT_EQ(placed.Message(), "sample: empty name");
  EXPECT_TRUE(Is(placed, ErrSample));
}

TEST(Error, DetailIsFoundThroughWrapping) {
  struct Code {
    int value;
  };
  Error carried = Error::WithDetail("peer said no", Code{42});
  Error wrapped = Wrapf(carried, "asking");
  ASSERT_NE(wrapped.As<Code>(), nullptr);
  EXPECT_EQ(wrapped.As<Code>()->value, 42);
  EXPECT_EQ(wrapped.Message(), "asking: peer said no");
  EXPECT_EQ(Error("plain").As<Code>(), nullptr);
  EXPECT_EQ(carried.As<int>(), nullptr);  // another type is not found
}

TEST(Error, QuoteEscapesLikeTheMessagesNeed) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"tab\there\nnl", "\"tab\\there\\nnl\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\x1b[2J", "\"\\x1b[2J\""},
      {"caf\xc3\xa9 \xe2\x80\xa6", "\"caf\xc3\xa9 \xe2\x80\xa6\""},
      {"bad\xff", "\"bad\\xff\""},
      {"\xc2\x85", "\"\\u0085\""},
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

TEST(Error, SystemErrorsReadInLowerCaseAndKeepTheirKind) {
  Error e = SystemError("open /x", ENOENT);
  // The expected text is the C library's message for ENOENT with its first letter lowered.
  EXPECT_EQ(e.Message(), "open /x: no such file or directory");
  EXPECT_TRUE(Is(e, ErrNotExist));
  EXPECT_TRUE(Is(SystemError("open /x", EACCES), ErrPermission));
  EXPECT_FALSE(Is(SystemError("open /x", EIO), ErrNotExist));
}

}  // namespace
}  // namespace zg
