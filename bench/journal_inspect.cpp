// Reads a journal of unsaved changes from outside the editor, for the kill test:
//
//   journal_inspect FILE          one line: frames=N torn=BYTES held=yes|no path=PATH
//   journal_inspect --text FILE   the text it keeps, exactly
//
// torn counts the bytes after the last complete frame (a journal written whole has none);
// held says whether a running editor holds it. Exits 1 when the file is not a journal.

#include <cstdio>
#include <string>

#include "journal/format.hpp"
#include "journal/journal_file.hpp"
#include "platform/files.hpp"

int main(int argc, char** argv) {
  using namespace zg::journal;
  bool text = argc == 3 && std::string(argv[1]) == "--text";
  if (argc != 2 && !text) {
    std::fprintf(stderr, "usage: journal_inspect [--text] FILE\n");
    return 2;
  }
  std::string file = argv[argc - 1];
  // Whether someone holds it, before reading: the claim is let go when the program ends.
  bool held = !Claim::Take(file).has_value();
  auto bytes = zg::ReadFile(file);
  auto contents = bytes ? Decode(*bytes) : zg::Result<Contents>(zg::Fail(bytes.error()));
  if (!contents) {
    std::fprintf(stderr, "%s: %s\n", file.c_str(), contents.error().Message().c_str());
    return 1;
  }
  if (text) {
    std::string kept = Replay(*contents);
    std::fwrite(kept.data(), 1, kept.size(), stdout);
    return 0;
  }
  std::printf("frames=%zu torn=%zu held=%s path=%s\n", contents->Frames.size(), contents->Torn, held ? "yes" : "no",
              contents->Header.Path.c_str());
  return 0;
}
