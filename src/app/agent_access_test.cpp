/*
 * Runs CheckAccess on a real directory tree with symbolic links and compares the verdict, the
 * resolved path and whether a permission may last. A table covers the cases with nothing allowed
 * yet; afterwards two of its paths are tried again with permissions given.
 */
#include "app/agent_access.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/test_support.hpp"

namespace zg::app {
namespace {

TEST(AgentAccess, InsideTheProjectOnlyOnceLinksAreResolved) {
  zg::testing::TempDir tmp("agent-access");
  // Resolved paths are compared with root as text, so root must be free of links itself, or files
  // of the project would count as outside.
  const std::string base = CanonicalPath(tmp.Path());
  const std::string root = base + "/proj";
  tmp.Write("proj/a.golo", "x");
  tmp.Write("proj/sub/b.golo", "x");
  tmp.Write("outside/secret.txt", "x");
  ASSERT_EQ(::symlink((base + "/outside").c_str(), (root + "/out").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (root + "/near").c_str()), 0);
  // ".." after a link climbs from where the link points.
  ASSERT_EQ(::symlink((base + "/outside").c_str(), (root + "/away").c_str()), 0);

  struct Case {
    std::string path;
    Reach want;
    std::string resolved;  // "" when not checked
    bool lasting = false;
  };
  // For new/dir/c.golo three lookups fail before root resolves; the three missing parts are then
  // appended to it.
  const Case cases[] = {
      {root + "/a.golo", Reach::Inside, root + "/a.golo"},
      {root + "/near/b.golo", Reach::Inside, root + "/sub/b.golo"},
      {root + "/new/dir/c.golo", Reach::Inside, root + "/new/dir/c.golo"},
      {root + "/../outside/secret.txt", Reach::Ask, base + "/outside/secret.txt", true},
      {root + "/out/secret.txt", Reach::Ask, base + "/outside/secret.txt", true},
      {root + "/out/new.txt", Reach::Ask, base + "/outside/new.txt", true},
      // Tidied as text this would read as inside the project.
      {root + "/away/../outside/secret.txt", Reach::Ask, base + "/outside/secret.txt", true},
      {"/etc/passwd", Reach::Ask, "/etc/passwd", true},
      // The system's pseudo-files are asked about every time.
      {"/proc/self/environ", Reach::Ask, "", false},
      {"/dev/null", Reach::Ask, "/dev/null", false},
      {"/sys/kernel", Reach::Ask, "", false},
      {"a.golo", Reach::Refused, ""},
      {"", Reach::Refused, ""},
  };
  for (const Case& c : cases) {
    AccessDecision d = CheckAccess(root, c.path, {});
    EXPECT_EQ(d.Kind, c.want) << c.path;
    // The target of /proc/self differs with each process, so such rows leave the path unchecked.
    if (!c.resolved.empty()) EXPECT_EQ(d.Resolved, c.resolved) << c.path;
    if (c.want == Reach::Ask) EXPECT_EQ(d.Lasting, c.lasting) << c.path;
  }
  // Climbing from the link's target gives base, and proj leads back inside.
  EXPECT_EQ(CheckAccess(root, root + "/away/../proj/a.golo", {}).Resolved, root + "/a.golo");
  EXPECT_EQ(CheckAccess(root, "x", {}).Why, "path: expected an absolute path, not \"x\"");

  // What the user allowed for the conversation is served; the system's files never are.
  std::set<std::string> allowed{base + "/outside/secret.txt", "/proc/self/environ"};
  // Permissions are matched by resolved path, so one given for the target also covers the way
  // through the link.
  EXPECT_EQ(CheckAccess(root, root + "/out/secret.txt", allowed).Kind, Reach::Inside);
  EXPECT_EQ(CheckAccess(root, "/proc/self/environ", allowed).Kind, Reach::Ask);
}

}  // namespace
}  // namespace zg::app
