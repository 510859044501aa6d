#!/usr/bin/env bash
# Runs every libFuzzer program of a build folder for a number of seconds each, seeded from
# fuzz/corpus/<name>/; what it finds goes to <build>/corpus/<name>/ (copy worthy finds by hand).
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
for f in "$build"/*_fuzz; do
  [[ -x "$f" ]] || continue
  name=$(basename "$f" _fuzz)
  work="$build/corpus/$name"
  mkdir -p "$work" "$root/fuzz/corpus/$name"
  echo "== $name for ${seconds}s"
  "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 "$work" "$root/fuzz/corpus/$name" 2>&1 | tail -n 3
done
