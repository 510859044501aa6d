// Go to file over a project of 100,000 files: the cost of each key as the user types a query,
// from the first (almost every file matches) to a query that leaves a handful, and of a
// query typed anew after the list was walked.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/goto_file.hpp"
#include "app/goto_file_filter.hpp"

namespace {

using zg::app::FileFilter;

// 100,000 paths in the shape of a large project: a few top folders, packages, modules, files.
std::vector<std::string> projectFiles() {
  static const char* const tops[] = {"src", "lib", "tests", "docs", "tools"};
  static const char* const words[] = {"alpha", "beta", "cache", "delta", "event", "frame", "graph", "http",
                                      "index", "json", "kernel", "layout", "model", "network", "option", "parser"};
  std::vector<std::string> files;
  for (int i = 0; files.size() < 100000; ++i) {
    std::string path = std::string(tops[i % 5]) + "/" + words[(i / 5) % 16] + "_" + std::to_string(i / 80 % 50) +
                       "/" + words[(i / 7) % 16] + "/" + words[i % 16] + "_" + std::to_string(i) +
                       (i % 3 ? ".golo" : ".md");
    files.push_back(std::move(path));
  }
  return files;
}

// Each iteration types the query key by key, as the prompt asks the filter after each key;
// "per key" is the time of one.
void typeQuery(benchmark::State& state, const std::string& query) {
  FileFilter filter;
  filter.SetFiles(projectFiles());
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.Best("", zg::app::goToFileShown));
    std::string typed;
    for (char c : query) {
      typed += c;
      benchmark::DoNotOptimize(filter.Best(typed, zg::app::goToFileShown));
    }
  }
  state.counters["per key"] =
      benchmark::Counter(static_cast<double>(query.size() + 1), benchmark::Counter::kIsIterationInvariantRate |
                                                                    benchmark::Counter::kInvert);
  state.counters["matched"] = static_cast<double>(filter.Matched());
}

void BM_TypeAName(benchmark::State& state) { typeQuery(state, "parser_1247"); }
BENCHMARK(BM_TypeAName)->Unit(benchmark::kMillisecond);

void BM_TypeFragments(benchmark::State& state) { typeQuery(state, "src net js"); }
BENCHMARK(BM_TypeFragments)->Unit(benchmark::kMillisecond);

// The worst single key: a one-letter query over every file, with no earlier query to narrow.
void BM_FirstKey(benchmark::State& state) {
  FileFilter filter;
  filter.SetFiles(projectFiles());
  int n = 0;
  for (auto _ : state) {
    // Alternating letters, so that no key narrows the last one.
    benchmark::DoNotOptimize(filter.Best(n++ % 2 ? "a" : "e", zg::app::goToFileShown));
  }
  state.counters["matched"] = static_cast<double>(filter.Matched());
}
BENCHMARK(BM_FirstKey)->Unit(benchmark::kMillisecond);

}  // namespace
