#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "platform/test_support.hpp"
#include "buffer/buffer.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"

namespace zg::buffer {
namespace {

using namespace std::string_literals;

class BufferFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  static void write(const std::string& file, std::string_view bytes, mode_t mode = 0644) {
    std::ofstream(file, std::ios::binary) << bytes;
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
  }
  static std::string read(const std::string& file) {
    auto data = ReadFile(file);
    EXPECT_TRUE(data) << file;
    return data ? *data : std::string();
  }
  static mode_t modeOf(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
  }

 public:
  // The names in a directory; a leftover temporary file would show here.
  static std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    auto entries = ListDir(dir);
    EXPECT_TRUE(entries) << dir;
    if (entries) {
      for (const auto& e : *entries) out.push_back(e.name);
    }
    return out;
  }

  // What a child process did: its exit status (0 when everything went as it should, outOfReach
  // when the test's files are out of its user's reach) and what it said.
  struct ChildRun {
    int exit = -1;
    std::string said;
  };
  static constexpr int outOfReach = 5;
  // Runs fn in a child process, as `user` when the test runs as root; fn answers the exit status
  // and may say what it saw.
  static ChildRun runAs(uid_t user, const std::function<int(std::string& said)>& fn) {
    int messages[2];
    if (::pipe(messages) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(messages[0]);
      if (::geteuid() == 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) _exit(2);
      std::string said;
      const int exit = fn(said);
      _exit(::write(messages[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? exit : 7);
    }
    ::close(messages[1]);
    ChildRun run;
    char chunk[512];
    for (ssize_t n; (n = ::read(messages[0], chunk, sizeof chunk)) > 0;) run.said.append(chunk, static_cast<std::size_t>(n));
    ::close(messages[0]);
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exit = WEXITSTATUS(status);
    return run;
  }

 protected:
  zg::testing::TempDir tmp_{"buffer"};
  std::string dir_ = tmp_.Path();
};

TEST_F(BufferFile, OpenKeepsTheFilesConventions) {
  write(path("f.txt"), "one\r\ntwo\r\n");
  auto buf = Buffer::Open(path("f.txt"));
  ASSERT_TRUE(buf) << buf.error().Message();
  EXPECT_EQ(buf->Path(), path("f.txt"));
  EXPECT_EQ(buf->LineCount(), 2);
  EXPECT_EQ(buf->Line(1), "two");
  EXPECT_TRUE(buf->CRLF());
  EXPECT_TRUE(buf->FinalNewline());
  EXPECT_FALSE(buf->Modified());
  EXPECT_FALSE(buf->Undo());
  EXPECT_EQ(buf->Cursor(), (Position{0, 0}));
  buf->SetCursor({1, 3});
  buf->InsertNewlineAndIndent();
  buf->Insert("three");
  ASSERT_TRUE(buf->SaveAs(buf->Path()));
  EXPECT_EQ(read(path("f.txt")), "one\r\ntwo\r\nthree\r\n");
}

TEST_F(BufferFile, OpeningAMissingFileGivesAnEmptyBufferThatSavingCreates) {
  auto buf = Buffer::Open(path("new.golo"));
  ASSERT_TRUE(buf);
  EXPECT_EQ(buf->Text(), "");
  EXPECT_EQ(buf->Path(), path("new.golo"));
  EXPECT_FALSE(buf->Modified());
  buf->Insert("x");
  // The bits are set explicitly, whatever the process's umask would give.
  mode_t old = ::umask(0077);
  auto saved = buf->SaveAs(buf->Path());
  ::umask(old);
  ASSERT_TRUE(saved) << saved.error().Message();
  EXPECT_EQ(modeOf(path("new.golo")), 0644u);
  EXPECT_EQ(read(path("new.golo")), "x");
  EXPECT_FALSE(buf->Modified());
}

TEST_F(BufferFile, OpenFailures) {
  auto dir = Buffer::Open(dir_);
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().Message().rfind("buffer: open " + dir_ + ": ", 0), 0u) << dir.error().Message();

  // A FIFO is refused without opening it, which would wait for a writer. Should Open wait,
  // the test plays the writer after a while so that it fails instead of hanging.
  std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  auto pending = std::async(std::launch::async, [&] { return Buffer::Open(fifo); });
  if (pending.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
    ADD_FAILURE() << "Open waited on a FIFO";
    ::close(::open(fifo.c_str(), O_WRONLY));
  }
  auto buf = pending.get();
  ASSERT_FALSE(buf);
  EXPECT_EQ(buf.error().Message(), "buffer: open " + fifo + ": not a regular file");
}

// A file whose buffer would need the limit or more is refused as too large: at once, without
// reading it, when its size says so (just under 2 GiB can need no less than 2 GiB with a word
// for each line), else once its lines turn out to need that much (a word each, and a copy of
// the runes of a line that is not ASCII).
TEST_F(BufferFile, AFileItsBufferCannotAffordIsRefused) {
  auto lines = [](std::string_view line, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += line;
    return text;
  };
  struct Case {
    const char* name;
    std::string text;  // or, when empty, a file of `size` zero bytes that takes no room
    off_t size;
    std::optional<std::size_t> limit;
    bool refused, read;
  } cases[] = {
      {"just under 2 GiB", "", 2147483646, std::nullopt, true, false},
      {"2 GiB", "", off_t{1} << 31, std::nullopt, true, false},
      {"bytes alone reach the limit", std::string(1000, 'a'), 0, 1000, true, false},
      {"a word for each line", std::string(1000, '\n'), 0, 8500, true, true},
      {"ASCII lines refer to the file", lines("abcdefghi\n", 100), 0, 3000, false, true},
      {"other lines are copied", lines("日本語\n", 100), 0, 3000, true, true},
  };
  for (const auto& c : cases) {
    std::string file = path(c.name);
    write(file, c.text);
    if (c.text.empty()) {
      ASSERT_EQ(::truncate(file.c_str(), c.size), 0);
    }
    bool read = false;
    OpenOptions options;
    options.memoryLimit = c.limit;
    options.OnProgress = [&](double) { read = true; };
    auto buf = Buffer::Open(file, options);
    EXPECT_EQ(!buf, c.refused) << c.name;
    if (!buf) {
      EXPECT_EQ(buf.error().Message(), "buffer: open " + file + ": file too large") << c.name;
    }
    EXPECT_EQ(read, c.read) << c.name;
    ::unlink(file.c_str());
  }
}

// By default a buffer may take half of what the process can still take: with an address-space
// limit a file far smaller than 2 GiB is refused before it is read.
TEST_F(BufferFile, WhatABufferMayTakeFollowsTheMemoryLeft) {
  std::string file = path("sparse");
  write(file, "");
  ASSERT_EQ(::truncate(file.c_str(), 200 << 20), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit limit{};
    ::getrlimit(RLIMIT_AS, &limit);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) == 0) limit.rlim_cur = std::stoull(line.substr(7)) * 1024 + (256 << 20);
    }
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    auto buf = Buffer::Open(file);
    _exit(!buf && buf.error().Message() == "buffer: open " + file + ": file too large" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Cancelling stops the reading, or the building of the lines after it; progress runs up to 1.
TEST_F(BufferFile, OpeningStopsWhenCancelled) {
  write(path("f"), std::string(3 << 20, 'a') + "\n" + std::string(3 << 20, 'b'));
  for (double cancelAt : {0.1, 0.6, 2.0}) {
    OpenOptions options;
    options.ctx = Context().WithCancel();
    std::vector<double> seen;
    options.OnProgress = [&](double done) {
      seen.push_back(done);
      if (done >= cancelAt) options.ctx.Cancel();
    };
    auto buf = Buffer::Open(path("f"), options);
    ASSERT_FALSE(seen.empty()) << cancelAt;
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << cancelAt;
    if (cancelAt > 1) {
      ASSERT_TRUE(buf) << buf.error().Message();
      EXPECT_EQ(buf->LineCount(), 2);
      EXPECT_EQ(seen.back(), 1.0);
      continue;
    }
    ASSERT_FALSE(buf) << cancelAt;
    EXPECT_TRUE(Is(buf.error(), ErrCanceled)) << buf.error().Message();
    EXPECT_EQ(buf.error().Message(), "buffer: open " + path("f") + ": context canceled");
    EXPECT_LT(seen.back(), cancelAt + 0.5) << "it went on after the cancel";
  }
}

// A file whose lines end both ways says so; the save writes CR LF throughout, and then it no
// longer does. A lone CR is no line end.
TEST_F(BufferFile, MixedLineEndsAreToldAtLoad) {
  struct Case {
    std::string text;
    bool mixed;
  } cases[] = {
      {"one\r\ntwo\nthree\r\n", true},
      {"one\ntwo\r\n", true},
      {"one\r\ntwo\r\nthree", false},
      {"one\ntwo\n", false},
      {"one\rtwo\n", false},
  };
  for (const auto& c : cases) {
    write(path("f"), c.text);
    auto buf = Buffer::Open(path("f"));
    ASSERT_TRUE(buf) << buf.error().Message();
    EXPECT_EQ(buf->MixedLineEnds(), c.mixed) << c.text;
    if (!c.mixed) continue;
    buf->SetCursor({0, 3});
    buf->InsertRune('!');
    ASSERT_TRUE(buf->SaveAs(path("f")));
    EXPECT_FALSE(buf->MixedLineEnds());
    auto again = Buffer::Open(path("f"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->MixedLineEnds()) << read(path("f"));
  }
}

TEST_F(BufferFile, SaveKeepsPermissionBitsAndHistory) {
  write(path("secret"), "a\n", 0600);
  auto buf = Buffer::Open(path("secret"));
  ASSERT_TRUE(buf);
  buf->MoveBufferEnd();
  buf->InsertRune('b');
  auto rev = buf->Revision();
  ASSERT_TRUE(buf->SaveAs(path("secret")));
  EXPECT_EQ(modeOf(path("secret")), 0600u);
  EXPECT_EQ(read(path("secret")), "ab\n");
  EXPECT_EQ(buf->Revision(), rev);
  EXPECT_FALSE(buf->Modified());
  EXPECT_EQ(names(dir_), std::vector<std::string>{"secret"});
  // Undo works across the save and makes the buffer modified even though it matches no file.
  ASSERT_TRUE(buf->Undo());
  EXPECT_EQ(buf->Text(), "a\n");
  EXPECT_TRUE(buf->Modified());
}

TEST_F(BufferFile, SaveAsMovesThePath) {
  Buffer buf;
  EXPECT_TRUE(Is(buf.SaveAs("").error(), ErrNoPath));
  buf.Insert("text");
  ASSERT_TRUE(buf.SaveAs(path("b.txt")));
  EXPECT_EQ(buf.Path(), path("b.txt"));
  EXPECT_EQ(read(path("b.txt")), "text");
}

TEST_F(BufferFile, SaveThroughASymbolicLinkReplacesItsTarget) {
  std::filesystem::create_directories(path("real"));
  std::filesystem::create_directories(path("links"));
  write(path("real/t.txt"), "old\n", 0640);
  std::filesystem::create_symlink("../real/t.txt", path("links/l.txt"));
  auto buf = Buffer::Open(path("links/l.txt"));
  ASSERT_TRUE(buf);
  EXPECT_EQ(buf->Text(), "old\n");
  buf->SetText("new\n");
  ASSERT_TRUE(buf->SaveAs(buf->Path()));
  EXPECT_TRUE(std::filesystem::is_symlink(path("links/l.txt")));
  EXPECT_EQ(std::filesystem::read_symlink(path("links/l.txt")), "../real/t.txt");
  EXPECT_EQ(read(path("real/t.txt")), "new\n");
  EXPECT_EQ(modeOf(path("real/t.txt")), 0640u);
  EXPECT_EQ(buf->Path(), path("links/l.txt"));
  EXPECT_EQ(names(path("real")), std::vector<std::string>{"t.txt"});
  EXPECT_EQ(names(path("links")), std::vector<std::string>{"l.txt"});
}

std::string attributeOf(const std::string& file, const char* name) {
  char value[256];
  ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

// An access list giving user 1234 read access besides the owner: the owner's, the named user's,
// the group's, the mask's and the others' entries (tag, permissions, id).
std::string accessList() {
  std::string acl;
  auto put = [&acl](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  put(2, 4);  // the format's version
  const std::uint32_t entries[][3] = {{0x01, 6, ~0u}, {0x02, 4, 1234}, {0x04, 0, ~0u}, {0x10, 4, ~0u}, {0x20, 0, ~0u}};
  for (const auto& e : entries) {
    put(e[0], 2);
    put(e[1], 2);
    put(e[2], 4);
  }
  return acl;
}

// Saved by root, another user's file stays theirs, with its mode, attributes and access list,
// and is still replaced whole.
TEST_F(BufferFile, SaveAsRootKeepsTheFilesOwnerModeAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  write(path("f"), "old\n", 0600);
  ASSERT_EQ(::chown(path("f").c_str(), 4321, 4321), 0);
  if (::setxattr(path("f").c_str(), "user.zg.note", "kept", 4, 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes";
  }
  const std::string acl = accessList();
  bool withAcl = ::setxattr(path("f").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  struct stat before {};
  ASSERT_EQ(::stat(path("f").c_str(), &before), 0);

  auto buf = Buffer::Open(path("f"));
  ASSERT_TRUE(buf);
  buf->SetText("new\n");
  ASSERT_TRUE(buf->SaveAs(path("f")));
  struct stat after {};
  ASSERT_EQ(::stat(path("f").c_str(), &after), 0);
  EXPECT_EQ(read(path("f")), "new\n");
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 4321u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written over";
  EXPECT_EQ(attributeOf(path("f"), "user.zg.note"), "kept");
  if (withAcl) {
    EXPECT_EQ(attributeOf(path("f"), "system.posix_acl_access"), acl);
  }
  EXPECT_EQ(names(dir_), std::vector<std::string>{"f"});
}

TEST_F(BufferFile, SaveOfAHardLinkedFileKeepsTheLink) {
  write(path("f"), "old\n", 0640);
  ASSERT_EQ(::link(path("f").c_str(), path("other name").c_str()), 0);
  auto buf = Buffer::Open(path("f"));
  ASSERT_TRUE(buf);
  buf->SetText("new, and longer than before\n");
  ASSERT_TRUE(buf->SaveAs(path("f")));
  EXPECT_EQ(read(path("other name")), "new, and longer than before\n");
  buf->SetText("short\n");
  ASSERT_TRUE(buf->SaveAs(path("f")));
  EXPECT_EQ(read(path("other name")), "short\n");
  struct stat st {};
  ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(modeOf(path("f")), 0640u);
  EXPECT_EQ((names(dir_)), (std::vector<std::string>{"f", "other name"}));
}

// A user who may write another user's file but cannot give a new one to its owner writes it
// where it is, so that it stays the owner's.
TEST_F(BufferFile, SaveOfAFileTheUserCannotOwnWritesItInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "setting up another user's file needs root";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  write(path("shared"), "old\n", 0666);
  ASSERT_EQ(::chown(path("shared").c_str(), 4321, 4321), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path("shared").c_str(), &before), 0);
  auto run = runAs(1234, [&](std::string&) {
    if (::access(dir_.c_str(), W_OK | X_OK) != 0) return outOfReach;
    auto buf = Buffer::Open(path("shared"));
    if (!buf) return 3;
    buf->SetText("new\n");
    return buf->SaveAs(path("shared")) ? 0 : 4;
  });
  if (run.exit == outOfReach) GTEST_SKIP() << dir_ << " is out of another user's reach";
  ASSERT_EQ(run.exit, 0);
  struct stat after {};
  ASSERT_EQ(::stat(path("shared").c_str(), &after), 0);
  EXPECT_EQ(read(path("shared")), "new\n");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(names(dir_), std::vector<std::string>{"shared"});
}

// A failed save reports the path and cause, leaves the old file and no temporary file, and
// leaves the buffer's path and modified flag alone.
void expectFailedSave(const Result<void>& saved, const Buffer& buf, const std::string& pathBefore,
                      const std::string& target, const std::string& oldBytes,
                      const std::string& dir, const std::vector<std::string>& dirNames) {
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message().rfind("buffer: save " + target + ": ", 0), 0u)
      << saved.error().Message();
  EXPECT_EQ(buf.Path(), pathBefore);
  EXPECT_TRUE(buf.Modified());
  if (!oldBytes.empty()) {
    auto still = ReadFile(target);
    ASSERT_TRUE(still);
    EXPECT_EQ(*still, oldBytes);
  }
  EXPECT_EQ(BufferFile::names(dir), dirNames);
}

// A writable file in a directory the user may not write is saved in place: it keeps its inode,
// owner and mode, and nothing is left beside it. A write there that fails half-way puts the old
// text back; a new file there cannot be made. Permission bits do not stop root, so as root the
// saving is done by another user, who owns the files but not the directory.
TEST_F(BufferFile, SaveInADirectoryTheUserCannotWriteWritesTheFileInPlace) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t other = 1234;
  std::filesystem::create_directories(path("ro"));
  write(path("ro/f"), "old\n", 0640);
  write(path("ro/g"), "old\n", 0640);
  if (root) {
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chown(path("ro/f").c_str(), other, other), 0);
    ASSERT_EQ(::chown(path("ro/g").c_str(), other, other), 0);
  } else {
    ASSERT_EQ(::chmod(path("ro").c_str(), 0555), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(path("ro/f").c_str(), &before), 0);
  auto run = runAs(other, [&](std::string& said) {
    if (::access(path("ro/f").c_str(), R_OK | W_OK) != 0) return outOfReach;
    if (::access(path("ro").c_str(), W_OK) == 0) return 6;
    auto f = Buffer::Open(path("ro/f"));
    auto g = Buffer::Open(path("ro/g"));
    if (!f || !g) return 3;
    f->SetText("new\n");
    if (!f->SaveAs(path("ro/f"))) return 4;
    g->SetText(std::string(4096, 'n'));
    auto failed = [&] {
      zg::testing::WritesFail fail(16);
      return g->SaveAs(path("ro/g"));
    }();
    Buffer fresh;
    fresh.Insert("x");
    auto created = fresh.SaveAs(path("ro/new"));
    said = (failed ? "saved" : failed.error().Message()) + "\n" + (created ? "saved" : created.error().Message());
    return 0;
  });
  if (run.exit == outOfReach) GTEST_SKIP() << dir_ << " is out of another user's reach";
  ASSERT_EQ(run.exit, 0);

  struct stat after {};
  ASSERT_EQ(::stat(path("ro/f").c_str(), &after), 0);
  EXPECT_EQ(read(path("ro/f")), "new\n");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(read(path("ro/g")), "old\n");
  EXPECT_EQ(run.said, "buffer: save " + path("ro/g") + ": write " + path("ro/g") + ": file too large\n" +
                      "buffer: save " + path("ro/new") + ": create temporary file in " + path("ro") +
                      ": permission denied");
  EXPECT_EQ(names(path("ro")), (std::vector<std::string>{"f", "g"}));
}

TEST_F(BufferFile, SaveUnderARegularFileFails) {
  write(path("plain"), "x");
  Buffer buf;
  buf.Insert("new");
  expectFailedSave(buf.SaveAs(path("plain/f")), buf, "", path("plain/f"), "", dir_, {"plain"});
}

TEST_F(BufferFile, SaveThatFailsWhileWritingLeavesTheOldFile) {
  // A file size limit makes the write into the temporary file fail, for root as for anyone.
  write(path("f"), "old");
  auto buf = Buffer::Open(path("f"));
  ASSERT_TRUE(buf);
  buf->Insert(std::string(4096, 'n'));
  auto saved = [&] {
    zg::testing::WritesFail fail(16);
    return buf->SaveAs(path("f"));
  }();
  expectFailedSave(saved, *buf, path("f"), path("f"), "old", dir_, {"f"});
}

TEST_F(BufferFile, BytesThatAreNotUTF8SurviveAnEdit) {
  // Latin-1 text, a stray byte of a broken sequence and binary bytes; only line 2 is edited.
  std::string original =
      "caf\xe9 cr\xe8me\n"
      "na\xefve\n"
      "ok \xc3\xa9\n"
      "cut \xe2\x82\n"
      "\xff\xfe\x00\x01 bin\n"s;
  write(path("latin1.txt"), original);
  auto buf = Buffer::Open(path("latin1.txt"));
  ASSERT_TRUE(buf);
  EXPECT_EQ(buf->Text(), original);  // unchanged text is written back byte for byte
  EXPECT_EQ(buf->LineLen(0), 10);    // one rune per invalid byte
  EXPECT_EQ(buf->RuneAt(0, 3), 0xDC00u + 0xE9);
  EXPECT_EQ(buf->RuneAt(2, 3), U'é');
  std::string valid = buf->ValidText();
  EXPECT_TRUE(unicode::IsValidUTF8(valid));
  EXPECT_EQ(valid.substr(0, 12), "caf\xef\xbf\xbd cr\xef\xbf\xbd");
  buf->SetCursor({2, 0});
  buf->Insert("still ");
  ASSERT_TRUE(buf->SaveAs(buf->Path()));
  std::string want = original;
  want.insert(want.find("ok "), "still ");
  EXPECT_EQ(read(path("latin1.txt")), want);
  // Copying and pasting a line with such bytes keeps them too.
  buf->SetCursor({0, 0});
  buf->Extend(&Buffer::MoveLineEnd);
  std::string copied = buf->SelectedText();
  buf->MoveBufferEnd();
  buf->Insert("\n" + copied);
  EXPECT_EQ(buf->Line(buf->LineCount() - 1), "caf\xe9 cr\xe8me");
}

TEST_F(BufferFile, ReloadTakesOutsideChangesOnlyWithoutUnsavedWork) {
  write(path("r.txt"), "one\ntwo\nthree\n");
  auto buf = Buffer::Open(path("r.txt"));
  ASSERT_TRUE(buf);
  buf->SetCursor({2, 4});
  buf->InsertRune('s');
  auto saved = buf->SaveAs(buf->Path());
  ASSERT_TRUE(saved);

  // The file did not change: nothing happens and the history stays.
  auto rev = buf->Revision();
  auto same = buf->Reload();
  ASSERT_TRUE(same);
  EXPECT_FALSE(*same);
  EXPECT_EQ(buf->Revision(), rev);
  ASSERT_TRUE(buf->Undo());
  EXPECT_EQ(buf->Line(2), "three");
  ASSERT_TRUE(buf->SaveAs(buf->Path()));

  write(path("r.txt"), "1\n2\nthr\n");
  auto changed = buf->Reload();
  ASSERT_TRUE(changed) << changed.error().Message();
  EXPECT_TRUE(*changed);
  EXPECT_EQ(buf->Text(), "1\n2\nthr\n");
  EXPECT_EQ(buf->Cursor(), (Position{2, 3}));  // same line, column as far as the text allows
  EXPECT_FALSE(buf->Modified());
  EXPECT_GT(buf->Revision(), rev);
  EXPECT_EQ(buf->ChangedLinesSince(rev), (LineChange{0, 3, 0}));  // every line may have changed
  EXPECT_FALSE(buf->Undo());

  buf->InsertRune('x');
  write(path("r.txt"), "other\n");
  auto refused = buf->Reload();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(Is(refused.error(), ErrModified));
  EXPECT_EQ(refused.error().Message(), "buffer: unsaved changes; will not reload");
  EXPECT_EQ(buf->Line(2), "thrx");

  ASSERT_TRUE(buf->SaveAs(buf->Path()));
  std::filesystem::remove(path("r.txt"));
  auto gone = buf->Reload();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().Message().rfind("buffer: reload " + path("r.txt") + ": ", 0), 0u);
  EXPECT_EQ(buf->Line(2), "thrx");

  Buffer unnamed;
  auto noPath = unnamed.Reload();
  ASSERT_FALSE(noPath);
  EXPECT_TRUE(Is(noPath.error(), ErrNoPath));
  EXPECT_EQ(noPath.error().Message(), "buffer: no file name; use SaveAs");
}

TEST_F(BufferFile, SaveOverADirectoryFails) {
  // The rename fails after the temporary file was written.
  std::filesystem::create_directories(path("target"));
  Buffer buf;
  buf.Insert("x");
  expectFailedSave(buf.SaveAs(path("target")), buf, "", path("target"), "", dir_, {"target"});
}

}  // namespace
}  // namespace zg::buffer
