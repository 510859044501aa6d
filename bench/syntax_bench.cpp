// Throughput of every colourer over a large generated file of its language, and the cost of
// bringing a view's colouring up to date after one keystroke in a 1,000,000-line file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "gololang/colourer.hpp"
#include "syntax/cache.hpp"
#include "syntax/lines.hpp"
#include "syntax/registry.hpp"

namespace {

using namespace zg;

// One stretch of typical source per language; {0} varies names between copies.
const char* sampleOf(std::string_view language) {
  if (language == "golo") return R"(module examples.Service{0}

import gololang.Errors
import java.util.LinkedList

----
Computes the weighted total of a list of numbers.
----
function total{0} = |items| {{
  var sum = 0
  foreach item in items {{
    sum = sum + item * 2.5e3 # weight
  }}
  let label = "total: " + sum
  println(label)
  return sum
}}

struct Point{0} = {{ x, y }}

function main = |args| {{
  let points = list[Point{0}(1, 2), Point{0}(3, 4)]
  if points: size() > 0 and not args: isEmpty() {{
    println("""several
lines""")
  }}
  let c = 'c'
  return total{0}(points: map(|p| -> p: x() + p: y()))
}}
)";
  if (language == "bash") return R"(#!/bin/bash
# Builds release {0} and copies it out.
set -euo pipefail
NAME=app{0}
if [ -f "$HOME/.config/$NAME" ]; then
  source "$HOME/.config/$NAME"
fi
for f in $(ls src/*.c); do
  gcc -O2 -c "$f" -o "build/${{f%.c}}.o" && echo "built $f"
done
cp build/app 'dist/app{0}' || exit 1
)";
  if (language == "dockerfile") return R"(# stage {0}
FROM golang:1.22 AS build{0}
WORKDIR /src
COPY go.mod go.sum ./
RUN --mount=type=cache,target=/root/.cache go mod download
ARG VERSION=1.{0}
RUN go build -ldflags "-X main.version=${{VERSION}}" -o /out/app ./cmd/app \
    && strip /out/app
EXPOSE 8080/tcp
CMD ["/out/app", "--port", "8080"]
)";
  if (language == "toml") return R"(# settings {0}
[server{0}]
host = "localhost"
port = 8080
timeout = 2.5
enabled = true
tags = ["a", "b", 'c']
started = 1979-05-27T07:32:00Z

[[items]]
name = "item{0}"
description = """
A longer text
over lines."""
limits = {{ min = -1, max = +100 }}
)";
  if (language == "yaml") return R"(# pipeline {0}
name: build{0}
on:
  push:
    branches: [main, "release/*"]
jobs:
  test:
    runs-on: ubuntu-latest
    env: &env
      URL: https://example.com:8080/api
      DEBUG: no
    steps:
      - uses: actions/checkout@v4
      - name: Run
        run: |
          make test
          make bench
      - name: Report {0}
        run: echo done # finish
)";
  if (language == "javascript") return R"(// module {0}
import {{ readFile }} from "node:fs/promises";

/* Loads the configuration
   and returns it. */
export async function load{0}(path) {{
  const text = await readFile(path, 'utf8');
  const config = JSON.parse(text);
  for (let i = 0; i < config.items.length; i++) {{
    console.log(`item ${{i}}: ${{config.items[i]}}`);
  }}
  return config.timeout ?? 0x1F + 1e3;
}}
)";
  if (language == "html") return R"(<!DOCTYPE html>
<html lang="en">
<!-- page {0} -->
<head><meta charset="utf-8"><title>Page {0} &amp; more</title></head>
<body>
  <div class="main" id="p{0}" data-x='1' hidden>
    <p>Some <b>bold</b> text &lt;here&gt;.</p>
    <img src="a.png" alt="a"/>
  </div>
</body>
</html>
)";
  if (language == "xml") return R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- project {0} -->
<project xmlns="http://maven.apache.org/POM/4.0.0">
  <groupId>org.example{0}</groupId>
  <description><![CDATA[A <b>long</b>
  description]]></description>
  <dependency scope="test" optional='true'/>
  <name>a &amp; b</name>
</project>
)";
  return R"(# Chapter {0}

Some *emphasis*, **strong** text and `code` with a [link](https://example.com/{0}).

- item one
- item two
1. first
> a quote

```golo
function main = |args| -> println("hi")
```
---
)";
}

std::string makeText(std::string_view language, std::size_t atLeast) {
  std::string text;
  for (int n = 0; text.size() < atLeast; ++n) text += fmt::format(fmt::runtime(sampleOf(language)), n);
  return text;
}

void registerGolo() {
  static bool done = (gololang::Register(), true);
  (void)done;
}

void BM_Highlight(benchmark::State& state, std::string language) {
  registerGolo();
  std::string text = makeText(language, 8 << 20);
  for (auto _ : state) benchmark::DoNotOptimize(syntax::Highlight(language, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The lines of a file as the editor's buffer holds them.
class Lines final : public syntax::LineSource {
 public:
  std::int64_t LineCount() const override { return static_cast<std::int64_t>(lines.size()); }
  void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const override {
    out = lines[i].substr(0, limit);
  }
  std::vector<std::u32string> lines;
};

Lines& millionGoloLines() {
  static Lines source = [] {
    Lines l;
    std::string text = makeText("golo", 30 << 20);
    l.lines = syntax::SplitLines(text);
    l.lines.resize(1000000);
    return l;
  }();
  return source;
}

// Types a character into line `at` (and deletes it again on the next round, so every round is
// one keystroke on the same text), then brings the 40-line view around it up to date.
void BM_CacheKeystroke(benchmark::State& state, double where, char32_t typed) {
  registerGolo();
  Lines& source = millionGoloLines();
  const std::int64_t n = source.LineCount();
  const std::int64_t at = std::min<std::int64_t>(n - 1, static_cast<std::int64_t>(where * n));
  const std::int64_t top = std::max<std::int64_t>(0, std::min(at - 20, n - 40));
  syntax::Cache cache("golo");
  cache.Update(source, n - 40, n);  // the states of the whole file, as after scrolling through it
  cache.Update(source, top, top + 40);
  std::u32string original = source.lines[at];
  bool typedIn = false;
  for (auto _ : state) {
    if (typedIn) {
      source.lines[at] = original;
    } else {
      source.lines[at].insert(source.lines[at].size() / 2, 1, typed);
    }
    typedIn = !typedIn;
    cache.Invalidate(at, at + 1, 0);
    cache.Update(source, top, top + 40);
    benchmark::DoNotOptimize(cache.Line(at).data());
  }
  source.lines[at] = original;
}

// The million lines with an empty line inserted before line `at` while `split` is set, without
// moving the stored lines.
class SplitLines final : public syntax::LineSource {
 public:
  SplitLines(const Lines& base, std::int64_t at) : base_(base), at_(at) {}
  std::int64_t LineCount() const override { return base_.LineCount() + (split ? 1 : 0); }
  void CopyLine(std::int64_t i, std::u32string& out, std::size_t limit) const override {
    if (!split || i < at_) {
      base_.CopyLine(i, out, limit);
    } else if (i == at_) {
      out.clear();
    } else {
      base_.CopyLine(i - 1, out, limit);
    }
  }
  bool split = false;

 private:
  const Lines& base_;
  std::int64_t at_;
};

// Enter at the start of a line in the middle, then Backspace: one line more, then one less.
void BM_CacheNewLine(benchmark::State& state) {
  registerGolo();
  const Lines& base = millionGoloLines();
  const std::int64_t n = base.LineCount();
  const std::int64_t at = n / 2;
  SplitLines source(base, at);
  syntax::Cache cache("golo");
  cache.Update(source, n - 40, n);
  cache.Update(source, at - 20, at + 20);
  for (auto _ : state) {
    source.split = !source.split;
    if (source.split) {
      cache.Invalidate(at, at + 2, 1);
    } else {
      cache.Invalidate(at, at + 1, -1);
    }
    cache.Update(source, at - 20, at + 20);
  }
}

// Opening the million-line file and going straight to its end: the states of every line have
// to be found once, keeping no spans but the view's.
void BM_CacheFirstViewOfTheEnd(benchmark::State& state) {
  registerGolo();
  const Lines& source = millionGoloLines();
  const std::int64_t n = source.LineCount();
  syntax::Cache cache("golo");
  for (auto _ : state) {
    cache.InvalidateAll();
    cache.Update(source, n - 40, n);
  }
}

// One very long line made of a repeated piece after a prefix, shaped so that a colourer that
// searched the rest of the line again at every piece would take time quadratic in its length.
void BM_LongLine(benchmark::State& state, std::string language, std::string prefix, std::string piece) {
  std::string text;
  while (!prefix.empty() && text.size() < (1 << 19)) text += prefix;
  while (text.size() < (1 << 20)) text += piece;
  for (auto _ : state) benchmark::DoNotOptimize(syntax::Highlight(language, text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Highlight, golo, std::string("golo"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, bash, std::string("bash"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, dockerfile, std::string("dockerfile"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, toml, std::string("toml"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, yaml, std::string("yaml"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, javascript, std::string("javascript"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, html, std::string("html"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, xml, std::string("xml"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Highlight, markdown, std::string("markdown"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongLine, markdown_brackets, std::string("markdown"), std::string("["), std::string("x]"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongLine, markdown_open_links, std::string("markdown"), std::string(), std::string("[a]("))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongLine, toml_brackets, std::string("toml"), std::string("["), std::string("a["))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CacheKeystroke, end, 1.0, U'x')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CacheKeystroke, middle, 0.5, U'x')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CacheKeystroke, middle_quote, 0.5, U'"')->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheNewLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheFirstViewOfTheEnd)->Unit(benchmark::kMillisecond);
