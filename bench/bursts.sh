#!/usr/bin/env bash
# Bursts of events, measured from outside the editor on a pseudo-terminal at 120x40: pastes
# into an editor and a terminal window, keys while an agent streams a long reply, keys while
# a language server publishes diagnostics for many files, keys and Esc over the output of a
# tool that never stops (`yes`), and typing into a large file with and without the
# integration tests' language server (its npm packages come from scripts/install-test-deps.sh),
# and a rename with gopls across 200 files.
set -euo pipefail
build=${1:-build/bench}
root=$(cd "$(dirname "$0")/.." && pwd)
probe="$build/burst_probe"
editor="$build/zarvo-golo"
"$probe" "$editor" paste-editor 10000000
"$probe" "$editor" paste-terminal 100000
"$probe" "$editor" agent-stream 20000
"$probe" "$editor" tool-calls 200000
"$probe" "$editor" tool-calls 400000
"$probe" "$editor" agent-windows 20
"$probe" "$editor" diagnostics 10000
"$probe" "$editor" tool-output 20
"$probe" "$editor" typing 50000
if [[ -d "$root/tests/integration/node_modules" ]]; then
  ZG_INTEGRATION_DIR="$root/tests/integration" "$probe" "$editor" typing 50000 server
  ZG_INTEGRATION_DIR="$root/tests/integration" "$probe" "$editor" slow-completion 2500
else
  echo "typing with a server: skipped (run scripts/install-test-deps.sh)"
fi
if command -v gopls >/dev/null; then
  # gopls and the go command reach nothing outside: a network of their own, with loopback only.
  unshare -n sh -c 'ip link set lo up 2>/dev/null; exec "$0" "$@"' "$probe" "$editor" rename 200
else
  echo "rename with gopls: skipped (run scripts/install-test-deps.sh)"
fi
