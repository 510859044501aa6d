// Measures searching and replacing from outside the editor's process, on a pseudo-terminal, the
// screen read back through the terminal emulator's screen model:
//
//   search_probe EDITOR files DIR TEXT [regex]    find in files over DIR: the first results and
//                                                 the final count on screen, and keys typed in
//                                                 an editor window meanwhile (RUNS runs, 3)
//   search_probe EDITOR replace-all FILE TEXT NEW replace all in FILE, then undo it
//   search_probe EDITOR replace-files DIR TEXT NEW [KILL_MS]
//                                                 replace in files over DIR, applied; with
//                                                 KILL_MS the editor is killed that long after
//                                                 the apply began
//   search_probe EDITOR find-line FILE PATTERN    a regular expression found in FILE
//
// Times are from the key that starts the work to the first frame that shows its result.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/unicode.hpp"
#include "pty_editor.hpp"
#include "terminal/parser.hpp"
#include "terminal/screen.hpp"

namespace {

using namespace zg::bench;

constexpr int width = 200, height = 50;
// Keys no file of the tree is likely to show, so that their echo is told from results; typed in
// turn over a backspace, so that each one changes the cell the other left, however the frames
// fall.
const std::string typed[] = {"\xc2\xa4", "\xc2\xa5"};

// What the editor has written, as a screen.
class Watch {
 public:
  explicit Watch(Editor& e) : e_(e), screen_(width, height), parser_(screen_) {}

  void Feed() {
    e_.Pump(std::chrono::milliseconds(0));
    parser_.Write(std::string_view(e_.Out()).substr(fed_));
    fed_ = e_.Out().size();
  }
  std::string Row(int r) const {
    std::string out;
    const auto& line = screen_.Row(r);
    for (int c = 0; c < line.Width(); ++c) {
      auto cell = line.At(c);
      if (!cell.Continuation()) zg::unicode::AppendUTF8(out, cell.rune);
    }
    return out;
  }
  // The screen on standard error, for a run that went wrong.
  void Dump() {
    Feed();
    for (int r = 0; r < height; ++r) std::fprintf(stderr, "%s\n", Row(r).c_str());
  }
  // The first row holding text, or "".
  std::string Find(const std::string& text) {
    Feed();
    for (int r = 0; r < height; ++r) {
      if (std::string row = Row(r); row.find(text) != std::string::npos) return row;
    }
    return "";
  }
  // Waits for text on screen; the time it showed.
  Clock::time_point WaitFor(const std::string& text, std::chrono::seconds limit = 120s) {
    for (auto until = Clock::now() + limit; Clock::now() < until;) {
      if (!Find(text).empty()) return Clock::now();
      e_.Pump(std::chrono::milliseconds(2));
    }
    fail("nothing showed " + text);
  }

 private:
  Editor& e_;
  zg::terminal::Screen screen_;
  zg::terminal::Parser parser_;
  std::size_t fed_ = 0;
};

void type(Editor& e, const std::string& text) { e.Send(text); }

// The count in a results window's title, and whether it still searches.
struct Title {
  long matches = -1;
  bool searching = true;
};
// The text as the title quotes it.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\": ";
}

Title titleOf(const std::string& row, const std::string& text) {
  Title t;
  std::string lead = quoted(text);
  auto at = row.find(lead);
  if (at == std::string::npos) return t;
  t.matches = std::atol(row.c_str() + at + lead.size());
  t.searching = row.find("searching", at) != std::string::npos;
  return t;
}

void files(const std::string& binary, const std::string& dir, const std::string& text, bool regex) {
  int runs = std::getenv("RUNS") ? std::atoi(std::getenv("RUNS")) : 3;
  std::vector<double> first, final, keys;
  long count = 0;
  for (int run = 0; run < runs; ++run) {
    Editor e(binary, dir, {"-no-lsp"}, {}, width, height);
    Watch w(e);
    w.WaitFor("Alt-X");
    type(e, "\x1bs");  // Alt-S: the Search menu
    w.WaitFor("Find in files");
    type(e, "i");
    w.WaitFor("File names");
    type(e, text);
    if (regex) type(e, "\t\t\t\t\t \x1b" "f");  // the Regular expression box, then Alt-F: Find
    auto start = Clock::now();
    if (!regex) type(e, "\r");
    // Tile the windows so both show, and type into the editor window while the search runs.
    type(e, "\x1bw");
    w.WaitFor("Cascade");
    type(e, "i\x1b[17~");  // Tile, F6
    std::optional<Clock::time_point> shownFirst, shownFinal;
    for (int k = 0; !shownFinal; ++k) {
      const std::string& key = typed[k % 2];
      std::size_t offset = e.Out().size();
      auto sent = Clock::now();
      e.Send(k > 0 ? "\x7f" + key : key);
      auto echoed = e.WaitFor(key, offset, 10s);
      if (!echoed) {
        w.Dump();
        fail("a key was never shown");
      }
      keys.push_back(ms(*echoed - sent));
      Title t = titleOf(w.Find(quoted(text)), text);
      if (!shownFirst && t.matches > 0) shownFirst = Clock::now();
      if (t.matches >= 0 && !t.searching) {
        shownFinal = Clock::now();
        count = t.matches;
      }
      if (Clock::now() - start > 120s) fail("the search never ended");
      e.Pump(3ms);
    }
    first.push_back(shownFirst ? ms(*shownFirst - start) : ms(*shownFinal - start));
    final.push_back(ms(*shownFinal - start));
  }
  std::printf("find in files %s%s: %ld matches\n", regex ? "regex " : "", text.c_str(), count);
  report("  first results on screen", first);
  report("  final count on screen", final);
  report("  a key typed in an editor window meanwhile, to its frame", keys);
}

void replaceAll(const std::string& binary, const std::string& file, const std::string& text, const std::string& with) {
  Editor e(binary, fs::path(file).parent_path(), {"-no-lsp", file}, {}, width, height);
  Watch w(e);
  w.WaitFor("Alt-X");
  type(e, "\x1c");  // Ctrl-backslash: Replace…
  w.WaitFor("Replace with:");
  // The text, the replacement, then off with the question at each match, and OK.
  type(e, text + "\t" + with + "\t\t\t\t \x1bo");
  auto start = Clock::now();
  auto done = w.WaitFor("Replaced ");
  std::printf("replace all of %s in %s: %.0f ms (%s)\n", text.c_str(), file.c_str(), ms(done - start),
              std::string(zg::unicode::TrimSpace(w.Find("Replaced ").substr(0, 40))).c_str());
  type(e, "\x1a");  // Ctrl-Z
  auto undoStart = Clock::now();
  auto undone = w.WaitFor(text);
  std::printf("undo of it: %.0f ms\n", ms(undone - undoStart));
}

void replaceFiles(const std::string& binary, const std::string& dir, const std::string& text, const std::string& with,
                  int killAfter) {
  Editor e(binary, dir, {"-no-lsp"}, {}, width, height);
  Watch w(e);
  w.WaitFor("Alt-X");
  type(e, "\x1bs");
  w.WaitFor("Replace in files");
  type(e, "s");
  w.WaitFor("File names");
  auto start = Clock::now();
  type(e, text + "\t" + with + "\r");
  for (;;) {
    Title t = titleOf(w.Find(quoted(text)), text);
    if (t.matches >= 0 && !t.searching) break;
    e.Pump(5ms);
  }
  std::printf("replace in files: searched in %.0f ms\n", ms(Clock::now() - start));
  type(e, "\x1b[H\r");  // Home, Enter: the apply row
  w.WaitFor("files?");
  auto apply = Clock::now();
  type(e, "\r");
  if (killAfter >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfter));
    ::kill(e.Pid(), SIGKILL);
    std::printf("killed %d ms after the apply began\n", killAfter);
    return;
  }
  auto done = w.WaitFor("Replaced ");
  std::printf("apply: %.0f ms (%s)\n", ms(done - apply),
              std::string(zg::unicode::TrimSpace(w.Find("Replaced ").substr(0, 60))).c_str());
}

void findLine(const std::string& binary, const std::string& file, const std::string& pattern) {
  Editor e(binary, fs::path(file).parent_path(), {"-no-lsp", file}, {}, width, height);
  Watch w(e);
  w.WaitFor("Alt-X");
  type(e, "\x06");  // Ctrl-F
  w.WaitFor("Text to find:");
  type(e, pattern + "\t\t\t \x1bo");  // the Regular expression box, then OK
  auto start = Clock::now();
  auto done = w.WaitFor("not found");
  std::printf("find %s in %s: %.0f ms to \"not found\"\n", pattern.c_str(), file.c_str(), ms(done - start));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: search_probe EDITOR SCENARIO ARGS...\n");
    return 2;
  }
  std::string binary = fs::absolute(argv[1]).string();
  std::string scenario = argv[2];
  if (scenario == "files") {
    files(binary, argv[3], argv[4], argc > 5 && std::string(argv[5]) == "regex");
  } else if (scenario == "replace-all" && argc > 5) {
    replaceAll(binary, fs::absolute(argv[3]).string(), argv[4], argv[5]);
  } else if (scenario == "replace-files" && argc > 5) {
    replaceFiles(binary, argv[3], argv[4], argv[5], argc > 6 ? std::atoi(argv[6]) : -1);
  } else if (scenario == "find-line") {
    findLine(binary, fs::absolute(argv[3]).string(), argv[4]);
  } else {
    std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
    return 2;
  }
  return 0;
}
