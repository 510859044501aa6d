#!/usr/bin/env bash
# The debugger's figures: steps against the scripted adapter and, when installed, debugpy and
# delve; a variables view over an array of 100,000 elements; an adapter writing 100 MB.
set -euo pipefail
probe=${1:-build/bench}/dap_probe
[[ -x "$probe" ]] || { echo "no $probe"; exit 0; }
"$probe" steps scripted 50
/usr/bin/python3 -c "import debugpy" 2>/dev/null && "$probe" steps debugpy 50
command -v dlv >/dev/null && command -v go >/dev/null && GOPROXY=off "$probe" steps delve 50
"$probe" array 100000
"$probe" flood 100000000
