#!/usr/bin/env bash
# Runs every benchmark program of a build folder, then every whole-program script in bench/.
set -euo pipefail
build=${1:-build/bench}
root=$(cd "$(dirname "$0")/.." && pwd)
for b in "$build"/*_bench; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
for s in "$root"/bench/*.sh; do
  [[ -x "$s" ]] || continue
  echo "== $(basename "$s")"
  "$s" "$build"
done
echo "== lsp_cpu.py"
"$root/bench/lsp_cpu.py" "$build/zarvo-golo"
