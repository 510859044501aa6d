// What the journal costs the loop: a key typed into a document of a million lines, with the
// journal kept and without, each key followed by the end of its loop turn (the workspace's
// announcement, where the keeper hands the turn's changes to the writer). The writer's own
// work (encoding, writing, syncing) runs on its thread and is not counted.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <memory>
#include <string>

#include "journal/keeper.hpp"
#include "journal/writer.hpp"
#include "platform/files.hpp"
#include "workspace/documents.hpp"

namespace {

using namespace zg;

std::string millionLines() {
  std::string text;
  text.reserve(40'000'000);
  for (int i = 0; i < 1'000'000; ++i) text += "  let x = a + " + std::to_string(i) + " # a note on x ------\n";
  return text;
}

struct Workspace {
  explicit Workspace(bool journal) {
    char dir[] = "/tmp/zg-journal-bench-XXXXXX";
    root = ::mkdtemp(dir);
    path = root + "/large.golo";
    (void)WriteFileAtomic(path, millionLines());
    doc = *docs.Open(path);
    docs.Attach(doc);
    if (journal) {
      writer = std::make_unique<journal::Writer>(root + "/journals", journal::Writer::Callbacks{});
      keeper = std::make_unique<journal::Keeper>(docs, *writer, root);
    }
    doc->Buffer().SetCursor({999'999, 0});
  }
  ~Workspace() {
    keeper.reset();
    writer.reset();
    std::string rm = "rm -rf " + root;
    (void)std::system(rm.c_str());
  }
  std::string root, path;
  workspace::Documents docs;
  std::shared_ptr<workspace::Document> doc;
  std::unique_ptr<journal::Writer> writer;
  std::unique_ptr<journal::Keeper> keeper;
};

void typeKeys(benchmark::State& state, bool journal) {
  Workspace w(journal);
  buffer::Buffer& b = w.doc->Buffer();
  for (auto _ : state) {
    b.InsertRune(U'x');
    w.docs.AnnounceChanges();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_KeyWithoutJournal(benchmark::State& state) { typeKeys(state, false); }
BENCHMARK(BM_KeyWithoutJournal)->Unit(benchmark::kMicrosecond);

void BM_KeyWithJournal(benchmark::State& state) { typeKeys(state, true); }
BENCHMARK(BM_KeyWithJournal)->Unit(benchmark::kMicrosecond);

}  // namespace
