#!/usr/bin/env bash
# Runs the editor with real coding agents (installed by scripts/install-real-agents.sh) against
# the local model stand-in, all inside a network namespace of their own with only loopback, so
# that nothing they do can leave the machine. The editor runs in a tmux server (socket name
# agents-real) that the caller drives with `tmux -L agents-real send-keys` and `capture-pane`;
# every agent's protocol traffic is traced to $DIR/trace.log.
#
#   tests/real_agents/run-in-netns.sh DIR     DIR becomes the project, with an agents file
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="${1:?usage: run-in-netns.sh PROJECT-DIR}"
bin="$root/build/real-agents/node_modules/.bin"
editor="$root/build/release/zarvo-golo"
port=8787
mkdir -p "$dir/.zarvo-golo" "$dir/home/.codex"  # Codex will not start without its home
cat > "$dir/.zarvo-golo/acp.toml" <<TOML
# Each agent's model endpoint is the stand-in on 127.0.0.1:$port; the keys are placeholders.
# Claude's adapter runs its command line only in a sandbox when it runs as root: IS_SANDBOX says
# the namespace is one.
[[agent]]
name = "Qwen"
command = "$bin/qwen"
args = ["--acp", "--auth-type", "openai", "--openai-base-url", "http://127.0.0.1:$port/v1", "-m", "standin"]
env = { OPENAI_API_KEY = "standin", HOME = "$dir/home" }

[[agent]]
name = "Claude"
command = "$bin/claude-agent-acp"
env = { ANTHROPIC_BASE_URL = "http://127.0.0.1:$port", ANTHROPIC_API_KEY = "standin", HOME = "$dir/home", IS_SANDBOX = "1", DISABLE_TELEMETRY = "1", DISABLE_AUTOUPDATER = "1", CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC = "1" }

[[agent]]
name = "Codex"
command = "$bin/codex-acp"
args = ["-c", "model_provider=\"standin\"", "-c", "model=\"standin\"", "-c", "model_providers.standin={name=\"standin\",base_url=\"http://127.0.0.1:$port/v1\",env_key=\"STANDIN_KEY\",wire_api=\"responses\"}"]
env = { STANDIN_KEY = "standin", HOME = "$dir/home", CODEX_HOME = "$dir/home/.codex" }

[[agent]]
name = "Gemini"
command = "$bin/gemini"
args = ["--experimental-acp"]
env = { GEMINI_API_KEY = "standin", GOOGLE_GEMINI_BASE_URL = "http://127.0.0.1:$port", HOME = "$dir/home" }
TOML
exec unshare -n bash -c "
  ip link set lo up
  node '$root/tests/real_agents/model_standin.js' $port '$dir/model.log' &
  cd '$dir'
  ZARVO_ACP_TRACE='$dir/trace.log' tmux -L agents-real new-session -d -x 120 -y 40 '$editor -no-lsp'
  # The namespace lives as long as the editor's tmux server does.
  while tmux -L agents-real has-session 2>/dev/null; do sleep 1; done
  kill %1
"
