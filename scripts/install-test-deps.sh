#!/usr/bin/env bash
# Installs the npm packages of the integration tests' peers (a language server and an agent).
set -euo pipefail
cd "$(dirname "$0")/../tests/integration"
[[ -f package.json ]] || exit 0
if [[ ! -d node_modules ]] || [[ package.json -nt node_modules ]]; then
  npm install --no-audit --no-fund --silent >/dev/null
  touch node_modules
fi
