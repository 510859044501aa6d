/*
 * Runs Parse over tables of accepted and refused addresses, then checks the clone addresses built
 * from a parsed one. The accepted rows compare the whole Source, so a part that lands in the wrong
 * member fails the row. The refused rows compare the full error text, which also shows whether the
 * URL parser or Parse itself turned the address down.
 */
#include "configrepo/source.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zg::configrepo {
namespace {

struct ParseCase {
  std::string url;
  // Filled in member order: host, owner, repository, reference, folder.
  Source want;
};

TEST(ParseTest, NamesRepositoryReferenceAndFolder) {
  // The rows also cover surplus slashes and white space, nested groups and escapes. In the
  // "user@h:8080" row the user, query and fragment vanish while the port stays with the host.
  const ParseCase cases[] = {
      {"https://host/owner/repo", {"host", "owner", "repo", "", ""}},
      {"  https://host//owner/repo.git// \n", {"host", "owner", "repo", "", ""}},
      {"https://gitlab.example/group/subgroup/repo/-/tree/main/conf",
       {"gitlab.example", "group/subgroup", "repo", "main", "conf"}},
      {"https://bitbucket.example/owner/repo/src/branch/dev",
       {"bitbucket.example", "owner", "repo", "dev", ""}},
      {"https://h/o/repo/src/commit/0123abc/a/b", {"h", "o", "repo", "0123abc", "a/b"}},
      {"https://h/o/repo/blob/main/a/.zarvo-golo", {"h", "o", "repo", "main", "a/.zarvo-golo"}},
      // The branch is only known after asking the remote; "feature/x" is split later.
      {"https://h/o/repo/tree/feature/x/conf", {"h", "o", "repo", "feature", "x/conf"}},
      // "tree" as the second segment is the repository's name, not a marker.
      {"https://h/o/tree", {"h", "o", "tree", "", ""}},
      {"https://h/o/repo/tree", {"h", "o", "repo", "", ""}},
      {"http://user@h:8080/o/r?tab=readme#top", {"h:8080", "o", "r", "", ""}},
      {"HTTPS://h/o/r/tree/main/my%20conf", {"h", "o", "r", "main", "my conf"}},
  };
  for (const auto& c : cases) {
    auto got = Parse(c.url);
    // An assertion, not an expectation, because the next line dereferences the result; a failing
    // row therefore ends the test before the later rows run.
    ASSERT_TRUE(got) << c.url << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.url;
  }
}

TEST(ParseTest, RefusesWhatIsNotARepositoryAddress) {
  // Messages have to match exactly, quoting included: the escape byte in the "[31m" row must
  // appear as the four visible characters \x1b, so that printing the error can't change a
  // terminal's colours.
  const std::pair<std::string, std::string> cases[] = {
      {"https://host/one",
       R"(configrepo: "https://host/one" names no repository (want https://host/owner/repo/…))"},
      {"https://host//repo",
       R"(configrepo: "https://host//repo" names no repository (want https://host/owner/repo/…))"},
      {"ftp://host/o/r", R"(configrepo: "ftp://host/o/r" is not an https URL of a repository)"},
      {"https:///o/r", R"(configrepo: "https:///o/r" is not an https URL of a repository)"},
      {"host/o/r", R"(configrepo: "host/o/r" is not an https URL of a repository)"},
      // Never an option for git: without a scheme it is no address at all.
      {"--upload-pack=touch x", R"(configrepo: "--upload-pack=touch x" is not an https URL of a repository)"},
      {"https://h/o/r%zz", R"(configrepo: "https://h/o/r%zz" is not a URL: invalid URL escape "%zz")"},
      {"https://h/o/r%0a",
       R"(configrepo: "https://h/o/r%0a" is not a URL: invalid control character in URL)"},
      {"https://h/o/r\x1b[31m",
       R"(configrepo: "https://h/o/r\x1b[31m" is not a URL: invalid control character in URL)"},
      {"https://h:8o/o/r", R"(configrepo: "https://h:8o/o/r" is not a URL: invalid port ":8o" after host)"},
      {"https://h;x/o/r",
       R"(configrepo: "https://h;x/o/r" is not a URL: invalid character ";" in host name)"},
      {":x", R"(configrepo: ":x" is not a URL: missing protocol scheme)"},
  };
  for (const auto& [url, want] : cases) {
    auto got = Parse(url);
    ASSERT_FALSE(got) << url;
    EXPECT_EQ(got.error().Message(), want);
  }
}

TEST(ParseTest, CloneURLsAreHttpsOnTheHostThenOnItsGitHost) {
  // Parse strips ".git" and CloneURLs appends it again, so the suffix must come out once. The
  // address also starts as http and has a two-segment owner, to show that the scheme changes while
  // the port and the groups are kept.
  auto src = Parse("http://h:8080/group/sub/repo.git");
  ASSERT_TRUE(src);
  EXPECT_THAT(src->CloneURLs(), testing::ElementsAre("https://h:8080/group/sub/repo.git",
                                                     "https://git.h:8080/group/sub/repo.git"));
}

}  // namespace
}  // namespace zg::configrepo
