/*
 * Runs Load with the real git against repositories built in a temporary directory. The fixture's
 * environment makes git rewrite two https hosts to local folders and sends Load's temporary clone
 * to a folder the tests can inspect. A test describes its commits as lists of Entry, makeRepo and
 * writeTree turn them into bare repositories, and load then runs against an address. SetUp must
 * come before any git call, since the child processes take their configuration from the
 * environment it sets.
 */
#include "configrepo/configrepo.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/context.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"

namespace zg::configrepo {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Reads until end of file, which comes only when every write end of the pipe is closed, normally
// when the child exits. A read error ends the loop as well.
std::string readAll(UniqueFd& fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd.Get(), buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Runs git in dir with input on its standard input; gives its trimmed standard output.
std::string git(const std::string& dir, std::vector<std::string> args, std::string_view input = {}) {
  Command c;
  c.Program = "git";
  c.Args = std::move(args);
  c.Dir = dir;
  c.Stdin = c.Stdout = Stdio::Pipe;
  // git's own complaints go straight to the test's output, where they explain a failed
  // expectation.
  c.Stderr = Stdio::Inherit;
  auto p = Process::Start(c);
  if (!p) {
    ADD_FAILURE() << p.error().Message();
    return {};
  }
  std::size_t off = 0;
  while (off < input.size()) {
    // A pipe may take only part of the data, so off advances by what was accepted.
    ssize_t n = ::write(p->Stdin().Get(), input.data() + off, input.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  (void)p->Stdin().Close();
  // Standard input has to be closed by now: hash-object --stdin and mktree read to the end of
  // their input, and waiting for their output first would never finish.
  std::string out = readAll(p->Stdout());
  // Waits only after the output is drained, as a child blocked on a full pipe would not exit.
  auto status = p->Wait();
  EXPECT_TRUE(status && status->Success()) << "git " << c.Args.front();
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// One entry of a commit: a regular file by default; mode 120000 makes a symbolic link to
// `content`, 160000 a submodule at commit `content`.
struct Entry {
  std::string path;
  std::string content;
  std::string mode = "100644";
};

// Builds trees with git's plumbing, so that entries git would never let one add (a "..", say)
// can be made as easily as ordinary ones.
std::string writeTree(const std::string& repo, const std::vector<Entry>& entries) {
  // Entries are grouped by their first path component, and each group becomes a subtree through
  // recursion. ".zarvo-golo/snippets/golo.toml" is filed under ".zarvo-golo" as
  // "snippets/golo.toml", then under "snippets" as "golo.toml", which has no slash left and
  // becomes a blob.
  std::map<std::string, std::vector<Entry>> folders;
  std::string listing;
  for (const Entry& e : entries) {
    auto slash = e.path.find('/');
    if (slash != std::string::npos) {
      // Components are taken literally, so "a/../../../escaped" yields nested trees that are
      // really named "..".
      folders[e.path.substr(0, slash)].push_back({e.path.substr(slash + 1), e.content, e.mode});
      continue;
    }
    // A submodule entry records only a commit id, so its content is used as the id and no object
    // is written.
    std::string type = e.mode == "160000" ? "commit" : "blob";
    std::string object =
        type == "commit" ? e.content : git(repo, {"hash-object", "-w", "--stdin"}, e.content);
    listing += fmt::format("{} {} {}\t{}\n", e.mode, type, object, e.path);
  }
  // A tree can hold a name only once, so all the entries of one folder must end up in a single
  // line.
  for (const auto& [name, inner] : folders) {
    listing += fmt::format("040000 tree {}\t{}\n", writeTree(repo, inner), name);
  }
  // --missing accepts ids of objects the repository does not hold, such as a submodule's commit.
  // mktree sorts the entries itself, so files and folders may be listed in any order.
  return git(repo, {"mktree", "--missing"}, listing);
}

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!LookPath("git")) GTEST_SKIP() << "git is not installed";
    // Hosts example.test and git.example.test are served from two local folders; nothing from
    // the user's or the system's git configuration takes part.
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("GIT_CONFIG_COUNT", "2", 1);
    setenv("GIT_CONFIG_KEY_0", ("url.file://" + tmp_.Join("hostA") + "/.insteadOf").c_str(), 1);
    setenv("GIT_CONFIG_VALUE_0", "https://example.test/", 1);
    setenv("GIT_CONFIG_KEY_1", ("url.file://" + tmp_.Join("hostB") + "/.insteadOf").c_str(), 1);
    setenv("GIT_CONFIG_VALUE_1", "https://git.example.test/", 1);
    // commit-tree and annotated tags need an identity, and the user's configuration that would
    // supply one is switched off above.
    for (const char* who : {"GIT_AUTHOR", "GIT_COMMITTER"}) {
      setenv((std::string(who) + "_NAME").c_str(), "Tester", 1);
      setenv((std::string(who) + "_EMAIL").c_str(), "tester@example.test", 1);
    }
    std::filesystem::create_directories(tmp_.Join("scratch"));
    oldTmp_ = GetEnv("TMPDIR");
    // temp_directory_path consults TMPDIR, so Load's scratch directory is created here and
    // scratchIsEmpty can see whether one was left.
    setenv("TMPDIR", tmp_.Join("scratch").c_str(), 1);
    // Only the destination is made; target() must stay absent, because Load refuses an existing
    // one.
    std::filesystem::create_directories(dest());
    profile_.Slug = "zarvo-golo";
  }
  void TearDown() override {
    for (const char* name :
         {"GIT_CONFIG_NOSYSTEM", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_COUNT", "GIT_CONFIG_KEY_0",
          "GIT_CONFIG_VALUE_0", "GIT_CONFIG_KEY_1", "GIT_CONFIG_VALUE_1"}) {
      unsetenv(name);
    }
    // An empty saved value is taken to mean that TMPDIR was not set, so the variable is removed
    // instead of being set to nothing.
    if (oldTmp_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    }
  }

  std::string dest() const { return tmp_.Join("project"); }
  // Spelled out by hand, so the tests also pin the directory name the profile derives from its
  // slug.
  std::string target() const { return JoinPath(dest(), ".zarvo-golo"); }

  // A bare repository at host/path with one commit per branch; tags name branches' commits.
  void makeRepo(const std::string& host, const std::string& path,
                const std::map<std::string, std::vector<Entry>>& branches,
                const std::map<std::string, std::string>& tags = {}) {
    std::string repo = tmp_.Join(host + "/" + path);
    std::filesystem::create_directories(repo);
    // The initial branch sets HEAD, which makes "main" the branch a clone gets when the address
    // names none.
    git(repo, {"init", "--quiet", "--bare", "--initial-branch=main"});
    std::map<std::string, std::string> commits;
    for (const auto& [branch, entries] : branches) {
      std::string tree = writeTree(repo, entries);
      // No parent is given, so each branch is a single root commit unrelated to the others.
      commits[branch] = git(repo, {"commit-tree", tree, "-m", branch});
      git(repo, {"update-ref", "refs/heads/" + branch, commits[branch]});
    }
    // With -a the tag is an object of its own pointing at the commit, so tests that use tags cover
    // annotated ones.
    for (const auto& [tag, branch] : tags) git(repo, {"tag", "-a", "-m", tag, tag, commits[branch]});
  }

  zg::Result<Result> load(const std::string& url) {
    return Load(Context::Background(), url, dest(), profile_);
  }

  bool scratchIsEmpty() const { return std::filesystem::is_empty(tmp_.Join("scratch")); }

  zg::testing::TempDir tmp_{"configrepo"};
  std::string oldTmp_;
  profile::Profile profile_;
};

// The second branch holds different settings, so reading the wrong branch would show in the
// contents. The links, the submodule and the executable script check what is skipped and which
// mode is kept.
TEST_F(LoadTest, CopiesTheRegularFilesOfTheDefaultBranch) {
  makeRepo("hostA", "team/config.git",
           {{"main",
             {{".zarvo-golo/settings.toml", "theme = \"x\"\n"},
              {".zarvo-golo/snippets.toml", "s"},
              {".zarvo-golo/snippets/golo.toml", "g"},
              {".zarvo-golo/tools/build.sh", "echo hi\n", "100755"},
              {".zarvo-golo/link", "../README", "120000"},
              {".zarvo-golo/outside", "/etc/passwd", "120000"},
              {".zarvo-golo/vendored", std::string(40, '1'), "160000"},
              {"README", "readme"}}},
            {"other", {{".zarvo-golo/settings.toml", "other"}}}});

  auto got = load("https://example.test/team/config");
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->Remote, "https://example.test/team/config.git");
  EXPECT_EQ(got->Ref, "");
  EXPECT_EQ(got->Dir, target());
  // By plain name the folder "snippets" comes before "snippets.toml". git's own tree order
  // compares the folder as "snippets/" and would put it after, since '.' sorts below '/'.
  EXPECT_THAT(got->Files,
              ElementsAre("settings.toml", "snippets/golo.toml", "snippets.toml", "tools/build.sh"));
  const zg::testing::TempDir& t = tmp_;
  EXPECT_EQ(t.Read("project/.zarvo-golo/settings.toml"), "theme = \"x\"\n");
  EXPECT_EQ(t.Read("project/.zarvo-golo/snippets/golo.toml"), "g");
  EXPECT_EQ(t.Read("project/.zarvo-golo/tools/build.sh"), "echo hi\n");
  struct stat st {};
  ASSERT_EQ(::stat(t.Join("project/.zarvo-golo/tools/build.sh").c_str(), &st), 0);
  // The script was committed as 100755, so 0644 shows that the mode in the repository is not
  // carried over; the mask drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0644u) << "nothing copied is made executable";
  for (const char* skipped : {"link", "outside", "vendored"}) {
    EXPECT_FALSE(Exists(JoinPath(target(), skipped))) << skipped;
  }
  EXPECT_FALSE(Exists(JoinPath(dest(), "README")));
  EXPECT_TRUE(scratchIsEmpty()) << "the clone is removed";
}

TEST_F(LoadTest, FollowsBranchesTagsAndFoldersInTheAddress) {
  makeRepo("hostA", "team/config.git",
           {{"main",
             {{"conf/.zarvo-golo/settings.toml", "main conf"}, {".zarvo-golo/settings.toml", "main root"}}},
            {"feature/x", {{"conf/.zarvo-golo/settings.toml", "feature conf"}}},
            {"release", {{".zarvo-golo/settings.toml", "release root"}}}},
           {{"v1.0", "release"}});
  struct Case {
    std::string url, ref, content;
  };
  // The addresses vary the tree, blob and "-/tree" forms, a tag, a folder that holds the directory
  // and one that is the directory itself. In "feature/x/conf" only the remote's list of refs can
  // tell that the branch is "feature/x".
  const Case cases[] = {
      {"https://example.test/team/config/tree/main", "main", "main root"},
      {"https://example.test/team/config/tree/main/conf", "main", "main conf"},
      {"https://example.test/team/config/blob/main/conf/.zarvo-golo", "main", "main conf"},
      {"https://example.test/team/config/tree/feature/x/conf", "feature/x", "feature conf"},
      {"https://example.test/team/config/-/tree/v1.0", "v1.0", "release root"},
  };
  for (const auto& c : cases) {
    // The previous case's copy has to go, or Load would stop with ErrExists.
    std::filesystem::remove_all(target());
    auto got = load(c.url);
    ASSERT_TRUE(got) << c.url << ": " << got.error().Message();
    EXPECT_EQ(got->Ref, c.ref) << c.url;
    EXPECT_THAT(got->Files, ElementsAre("settings.toml")) << c.url;
    EXPECT_EQ(tmp_.Read("project/.zarvo-golo/settings.toml"), c.content) << c.url;
  }
}

TEST_F(LoadTest, TakesTheSecondRemoteWhenTheFirstDoesNotAnswer) {
  // Nothing exists under hostA, so the first address fails in ls-remote and the second, served
  // from hostB, is used.
  makeRepo("hostB", "other/repo.git", {{"main", {{".zarvo-golo/tools.toml", "t"}}}});
  auto got = load("https://example.test/other/repo");
  ASSERT_TRUE(got) << got.error().Message();
  EXPECT_EQ(got->Remote, "https://git.example.test/other/repo.git");
  EXPECT_EQ(tmp_.Read("project/.zarvo-golo/tools.toml"), "t");
}

TEST_F(LoadTest, ReportsWhatWasNotFoundAndLeavesNothingBehind) {
  // The two cases fail differently inside locate: at the root the path does not exist, while under
  // conf it exists but is a blob and not a tree.
  makeRepo("hostA", "team/bare.git",
           {{"main", {{"README", "r"}, {"conf/.zarvo-golo", "a file, not a folder"}}}});
  const std::pair<std::string, std::string> cases[] = {
      {"https://example.test/team/bare",
       "configrepo: no configuration directory at that path: .zarvo-golo at the root of "
       "https://example.test/team/bare.git"},
      {"https://example.test/team/bare/tree/main/conf",
       "configrepo: no configuration directory at that path: .zarvo-golo at conf of "
       "https://example.test/team/bare.git"},
  };
  for (const auto& [url, want] : cases) {
    auto got = load(url);
    ASSERT_FALSE(got) << url;
    EXPECT_TRUE(Is(got.error(), ErrNotFound));
    EXPECT_EQ(got.error().Message(), want);
  }

  auto missing = load("https://example.test/nobody/none");
  ASSERT_FALSE(missing);
  const std::string& text = missing.error().Message();
  EXPECT_THAT(text, StartsWith("configrepo: no repository answered: configrepo: git ls-remote: "));
  EXPECT_THAT(text, HasSubstr("\nconfigrepo: git ls-remote: ")) << "each remote's failure on a line";
  // git reports the rewritten address, which is why the local folder names appear in the text.
  EXPECT_THAT(text, HasSubstr("hostA/nobody/none.git"));
  EXPECT_THAT(text, HasSubstr("hostB/nobody/none.git"));

  // The remote answers here, so the unknown branch is only discovered by the clone, and its
  // failure is final.
  auto badRef = load("https://example.test/team/bare/tree/nosuchbranch");
  ASSERT_FALSE(badRef);
  EXPECT_THAT(badRef.error().Message(), StartsWith("configrepo: git clone: "));

  EXPECT_FALSE(Exists(target()));
  EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(LoadTest, NeverTouchesAnExistingConfigurationDirectory) {
  // A dangling symbolic link counts too: writing through it would land anywhere.
  ASSERT_EQ(::symlink(tmp_.Join("elsewhere").c_str(), target().c_str()), 0);
  // No remote would answer this address, so getting ErrExists also proves that the target is
  // checked before any remote is asked.
  auto got = load("https://example.test/nobody/none");
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrExists));
  EXPECT_EQ(got.error().Message(),
            "configrepo: the project already has a configuration directory: " + target());
  EXPECT_FALSE(Exists(tmp_.Join("elsewhere")));
}

TEST_F(LoadTest, RefusesHostileRepositoriesAndAddresses) {
  std::string secret = tmp_.Join("secret");
  // A complete configuration directory on the disk: if a link or a ".." in the address were
  // followed, Load would find it and succeed, and the case would fail.
  std::filesystem::create_directories(secret + "/.zarvo-golo");
  tmp_.Write("secret/.zarvo-golo/key", "private");
  makeRepo(
      "hostA", "evil/repo.git",
      {{"main", {{"README", "r"}}},
       {"dotdot", {{".zarvo-golo/ok.toml", "ok"}, {".zarvo-golo/..", "x"}}},
       {"deep", {{".zarvo-golo/a/../../../escaped", "x"}}},
       {"gitdir", {{".zarvo-golo/.git/hooks/post-checkout", "#!/bin/sh\ntouch pwned\n", "100755"}}},
       {"linked",
        {{"out/.zarvo-golo", secret + "/.zarvo-golo", "120000"}, {"up", "../../../../../../..", "120000"}}}});
  // Created only if the committed hook or one of the smuggled --upload-pack options were actually
  // run.
  std::string pwned = tmp_.Join("pwned");
  struct Case {
    std::string url;
    std::string want;  // the start of the error
  };
  // The "unsafe path" cases are refused from the listing, even in "dotdot", where ok.toml alone
  // would be acceptable. Addresses that start with a dash fail in parsing, before git starts. The
  // last case does reach git, but as the value after --branch, so it is just a branch that cannot
  // be found.
  const Case cases[] = {
      {"https://example.test/evil/repo/tree/dotdot",
       "configrepo: copying into " + target() + ": unsafe path \"..\""},
      {"https://example.test/evil/repo/tree/deep",
       "configrepo: copying into " + target() + ": unsafe path \"a/../../../escaped\""},
      {"https://example.test/evil/repo/tree/gitdir",
       "configrepo: copying into " + target() + ": unsafe path \".git/hooks/post-checkout\""},
      // Folders in the address are looked up in the repository, never on the disk.
      {"https://example.test/evil/repo/tree/linked/out",
       "configrepo: no configuration directory at that path"},
      {"https://example.test/evil/repo/tree/linked/up" + secret,
       "configrepo: no configuration directory at that path"},
      {"https://example.test/evil/repo/tree/main/../../../../../../.." + secret,
       "configrepo: no configuration directory at that path"},
      // Neither the address nor a reference in it can turn into an option for git.
      {"--upload-pack=touch " + pwned, "configrepo: \"--upload-pack=touch"},
      {"-uhttps://example.test/evil/repo", "configrepo: \"-uhttps"},
      {"https://example.test/evil/repo/tree/--upload-pack=touch%20" + pwned, "configrepo: git clone: "},
  };
  for (const auto& c : cases) {
    auto got = load(c.url);
    ASSERT_FALSE(got) << c.url;
    EXPECT_THAT(got.error().Message(), StartsWith(c.want)) << c.url;
    EXPECT_FALSE(Exists(target())) << c.url << ": nothing is written";
  }
  EXPECT_FALSE(Exists(pwned));
  EXPECT_TRUE(scratchIsEmpty());
}

TEST_F(LoadTest, StopsWhenCancelled) {
  makeRepo("hostA", "team/config.git", {{"main", {{".zarvo-golo/settings.toml", "s"}}}});
  Context ctx = Context::Background().WithCancel();
  // Cancelled before Load starts, so the very first git command reports it.
  ctx.Cancel();
  auto got = Load(ctx, "https://example.test/team/config", dest(), profile_);
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrCanceled));
  // The bare ls-remote error, without "no repository answered", shows that fetch gave up at once
  // instead of trying the second remote.
  EXPECT_EQ(got.error().Message(), "configrepo: git ls-remote: context canceled");
  EXPECT_FALSE(Exists(target()));
  EXPECT_TRUE(scratchIsEmpty());
}

}  // namespace
}  // namespace zg::configrepo
