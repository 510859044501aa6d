#!/usr/bin/env bash
# Runs the whole suite again and again under CPU load, to find tests that fail only sometimes.
#   scripts/hunt-flakes.sh [repeats] [busy-loops]
# Each test runs until it fails or has passed `repeats` times (default 10), four at a time on
# top of `busy-loops` processes that only burn CPU (default: one per core). Uses build/release.
set -euo pipefail
repeats=${1:-10}
busy=${2:-$(nproc)}
build=${BUILD_DIR:-build/release}

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 1 "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done
ctest --test-dir "$build" --repeat "until-fail:$repeats" -j4 --timeout 900 --output-on-failure
