/*
 * Load runs the helpers in a fixed order: fetch finds a remote that answers and clones it, locate
 * finds the directory in that clone, and copyTree writes its files under the target. A Fetched
 * value carries the remote, the resolved reference and the clone's git directory from the first
 * step to the other two. The clone lives in a ScratchDir local to Load, so it has to outlast
 * copyTree and goes on whichever return ends the call.
 */
#include "configrepo/configrepo.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "configrepo/git.hpp"
#include "configrepo/refs.hpp"
#include "configrepo/source.hpp"
#include "configrepo/tree_listing.hpp"
#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/unicode.hpp"
#include "projectfile/projectfile.hpp"

namespace zg::configrepo {

const Error ErrNoGit = Error::Identity("configrepo: git is not installed");
const Error ErrExists = Error::Identity("configrepo: the project already has a configuration directory");
const Error ErrNotFound = Error::Identity("configrepo: no configuration directory at that path");

namespace {

// A fresh directory in the system's temporary directory, removed with everything in it when
// the object goes.
class ScratchDir {
 public:
  static zg::Result<ScratchDir> Make() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = JoinPath(base, "configrepo-XXXXXX");
    // mkdtemp writes the generated name over the six X's in place, so from here on pattern is the
    // real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
      return Fail(Wrapf(SystemError("mkdir " + pattern, errno), "configrepo"));
    }
    return ScratchDir(std::move(pattern));
  }
  // Empties the source, whose destructor then returns early; otherwise it would delete the
  // directory the new object still uses.
  ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  ScratchDir& operator=(ScratchDir&&) = delete;
  ~ScratchDir() {
    if (path_.empty()) return;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  explicit ScratchDir(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

struct Fetched {
  std::string remote;
  ResolvedRef ref;
  std::string gitDir;
};

// Remotes are tried in order, and only a failed ls-remote moves on to the next. Once one has
// answered, a failed clone ends the load.
zg::Result<Fetched> fetch(const Context& ctx, const Git& git, const Source& src, const std::string& into) {
  std::string failures;
  for (const std::string& remote : src.CloneURLs()) {
    auto listed = git.Run(ctx, {"ls-remote", "--heads", "--tags", "--", remote});
    if (!listed) {
      if (!failures.empty()) failures += '\n';
      failures += listed.error().Message();
      // With the context done the next remote would fail too, so the cancellation itself is
      // returned instead of the collected failures.
      if (ctx.Done()) return Fail(listed.error());
      continue;
    }
    // A branch name may contain slashes, so the listed refs decide where it ends: "feature/x/conf"
    // is branch "feature/x" and folder "conf" if that branch exists.
    Fetched f{remote, resolveRef(parseRefs(*listed), src.Ref, src.Path), JoinPath(into, ".git")};
    std::vector<std::string> args = {"clone", "--quiet", "--depth", "1",
                                     // Objects only: the repository's files are read from
                                     // its trees, so none of them is ever checked out.
                                     "--no-checkout"};
    // Without --branch git clones the remote's default branch. --branch also takes a tag, and
    // either way HEAD is the wanted commit, which the later "HEAD:" lookups rely on.
    if (!f.ref.Ref.empty()) args.insert(args.end(), {"--branch", f.ref.Ref});
    args.insert(args.end(), {"--", remote, into});
    if (auto cloned = git.Run(ctx, args); !cloned) return Fail(cloned.error());
    return f;
  }
  return Fail(Error("configrepo: no repository answered: " + failures));
}

// Keeps empty pieces, so "a//b" gives "a", "", "b" and "a/" gives "a", "", which locate then
// refuses. An empty path gives no pieces at all.
std::vector<std::string> splitPath(std::string_view path) {
  std::vector<std::string> out;
  if (path.empty()) return out;
  std::size_t i = 0;
  while (true) {
    std::size_t j = path.find('/', i);
    out.emplace_back(path.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i));
    if (j == std::string_view::npos) return out;
    i = j + 1;
  }
}

// The configuration directory's path inside the cloned commit: the folder asked for, or the
// configuration directory inside it.
zg::Result<std::string> locate(const Context& ctx, const Git& git, const Fetched& f,
                               const std::string& projectDir) {
  auto notFound = [&] {
    return Fail(Error(fmt::format("{}: {} at {} of {}", ErrNotFound.Message(), projectDir,
                                  f.ref.Path.empty() ? "the root" : f.ref.Path, f.remote),
                      ErrNotFound));
  };
  std::vector<std::string> parts = splitPath(f.ref.Path);
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == "..") return notFound();
  }
  // "conf" becomes "conf/<projectDir>", while "conf/<projectDir>" stays as it is, so an address
  // may name either folder.
  if (parts.empty() || parts.back() != projectDir) parts.push_back(projectDir);
  std::string candidate;
  for (const std::string& part : parts) candidate += (candidate.empty() ? "" : "/") + part;

  // A tree lookup never follows a symbolic link, in the repository or out of it.
  auto kind = git.Run(ctx, {"cat-file", "-t", "HEAD:" + candidate}, f.gitDir);
  if (!kind) {
    if (ctx.Done()) return Fail(kind.error());
    return notFound();
  }
  // git ends its answer with a newline, hence the trim. A file or a symbolic link of that name is
  // a "blob" and counts as not found.
  if (unicode::TrimSpace(*kind) != "tree") return notFound();
  return candidate;
}

// Makes the target itself, so that one appearing since it was checked, a symbolic link
// included, is never written through.
zg::Result<void> makeTarget(const std::string& target) {
  if (auto made = MakeDirs(DirName(target), projectfile::dirMode); !made) return Fail(made.error());
  if (::mkdir(target.c_str(), projectfile::dirMode) != 0) {
    // Saved first, because building the message may change errno.
    int e = errno;
    if (e == EEXIST) return Fail(Error(fmt::format("{}: {}", ErrExists.Message(), target), ErrExists));
    return Fail(SystemError("mkdir " + target, e));
  }
  return {};
}

// The whole listing goes through RegularFiles before the first write, so a refused name leaves no
// target behind. With -z names arrive unquoted and end in a zero byte, so unusual characters in
// them survive.
zg::Result<std::vector<std::string>> copyTree(const Context& ctx, const Git& git, const Fetched& f,
                                              const std::string& dir, const std::string& target) {
  auto failed = [&](const Error& cause) { return Fail(Wrapf(cause, "configrepo: copying into {}", target)); };
  auto listing = git.Run(ctx, {"ls-tree", "-r", "-z", "HEAD:" + dir}, f.gitDir);
  if (!listing) return failed(listing.error());
  auto files = RegularFiles(*listing);
  if (!files) return failed(files.error());

  std::vector<std::string> copied;
  for (const TreeFile& file : *files) {
    // True only for the first file: the target is made as late as possible, and not at all when
    // there is nothing to copy.
    if (copied.empty()) {
      if (auto made = makeTarget(target); !made) {
        // Passed on unwrapped, so the message reads the same as that of the early check in Load.
        if (Is(made.error(), ErrExists)) return Fail(made.error());
        return failed(made.error());
      }
    }
    auto bytes = git.Run(ctx, {"cat-file", "blob", file.Object}, f.gitDir);
    if (!bytes) return failed(bytes.error());
    if (auto written = projectfile::Write(JoinPath(target, file.Path), *bytes); !written) {
      return failed(written.error());
    }
    copied.push_back(file.Path);
  }
  return copied;
}

}  // namespace

zg::Result<Result> Load(const Context& ctx, std::string_view rawURL, const std::string& dest,
                        const profile::Profile& profile) {
  auto src = Parse(rawURL);
  if (!src) return Fail(src.error());
  std::string projectDir = profile.ProjectDir();
  std::string target = JoinPath(dest, projectDir);
  // Refuses early, before git or the network is used; makeTarget checks again when it creates the
  // directory.
  if (Exists(target)) return Fail(Error(fmt::format("{}: {}", ErrExists.Message(), target), ErrExists));
  auto program = LookPath("git");
  if (!program) return Fail(ErrNoGit);
  Git git(*program);

  auto scratch = ScratchDir::Make();
  if (!scratch) return Fail(scratch.error());
  auto fetched = fetch(ctx, git, *src, JoinPath(scratch->Path(), "repo"));
  if (!fetched) return Fail(fetched.error());
  auto dir = locate(ctx, git, *fetched, projectDir);
  if (!dir) return Fail(dir.error());
  auto files = copyTree(ctx, git, *fetched, *dir, target);
  if (!files) return Fail(files.error());
  return Result{fetched->remote, fetched->ref.Ref, target, std::move(*files)};
}

}  // namespace zg::configrepo
