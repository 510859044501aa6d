#!/usr/bin/env bash
# Installs what the tests need beyond the build: the Debian tools that build and check the
# package and the manual page, the debug adapters the debugger is tested against (debugpy and
# delve), vttest for the terminal windows, the real language server the code intelligence is
# tested against (gopls, with the go command it runs), and the npm packages of the integration
# tests' peers (a language server and an agent).
set -euo pipefail
"$(dirname "$0")/install-deps.sh" --package --debuggers --terminal --gopls
cd "$(dirname "$0")/../tests/integration"
[[ -f package.json ]] || exit 0
if [[ ! -d node_modules ]] || [[ package.json -nt node_modules ]]; then
  npm install --no-audit --no-fund --silent >/dev/null
  touch node_modules
fi
