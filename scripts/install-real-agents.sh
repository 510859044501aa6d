#!/usr/bin/env bash
# Installs coding agents that speak the Agent Client Protocol, as their own documentation says
# to, into build/real-agents (not into the test suite's peers), for trying the editor by hand
# against them. They need a model endpoint: tests/real_agents/model_standin.js is a local one,
# and tests/real_agents/run-in-netns.sh runs the editor, an agent and the stand-in inside a
# network namespace of their own so that nothing leaves the machine.
#
#   scripts/install-real-agents.sh [claude] [codex] [gemini] [qwen]   (all four without arguments)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dest="$root/build/real-agents"
mkdir -p "$dest"
cd "$dest"
[[ -f package.json ]] || echo '{"name":"zarvo-golo-real-agents","private":true}' > package.json

declare -A packages=(
  [claude]=@zed-industries/claude-agent-acp
  [codex]=@zed-industries/codex-acp
  [gemini]=@google/gemini-cli
  [qwen]=@qwen-code/qwen-code
)
wanted=("$@")
[[ ${#wanted[@]} -gt 0 ]] || wanted=(claude codex gemini qwen)
for name in "${wanted[@]}"; do
  pkg="${packages[$name]:-}"
  if [[ -z "$pkg" ]]; then
    echo "unknown agent $name: choose from ${!packages[*]}" >&2
    exit 2
  fi
  echo "installing $pkg"
  npm install --no-audit --no-fund --silent "$pkg" >/dev/null
done
echo "installed into $dest/node_modules/.bin:"
ls "$dest/node_modules/.bin"
