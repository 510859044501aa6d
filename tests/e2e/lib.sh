# Helpers for the end-to-end tests: run the editor in a private tmux server, send keys, and
# wait for text to appear on the screen.
set -euo pipefail

BIN=$(realpath "$1")
SOCK="zg-e2e-$$"
WORK=$(mktemp -d)
export HOME="$WORK/home" XDG_CONFIG_HOME="" XDG_STATE_HOME="" ZARVO_GOLO_DIR=""
mkdir -p "$HOME"

t() { tmux -L "$SOCK" "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$WORK"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  t capture-pane -p -t e2e >&2 || true
  exit 1
}

# start WIDTH HEIGHT ARGS...: the editor in a fresh window, run from $WORK.
start() {
  local w=$1 h=$2
  shift 2
  t new-session -d -s e2e -x "$w" -y "$h" -c "$WORK" \
    "env TERM=xterm-256color $BIN $* ; echo EDITOR-EXITED-\$?; sleep 30"
  wait_for "F1 Describe"
}

screen() { t capture-pane -p -t e2e; }
row() { screen | sed -n "$(($1 + 1))p"; }
keys() { t send-keys -t e2e "$@"; }

# wait_for TEXT [SECONDS]: until the screen shows the text.
wait_for() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "waited for: $text"
}

wait_gone() {
  local text=$1 limit=${2:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if ! screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "still showing: $text"
}

# running PATTERN [yes|no] [SECONDS]: whether a process whose command line matches is (or,
# with no, is not) running within the time.
running() {
  local pattern=$1 want=${2:-yes} limit=${3:-10} i
  for ((i = 0; i < limit * 20; i++)); do
    if pgrep -f -- "$pattern" >/dev/null; then
      [[ $want == yes ]] && return 0
    else
      [[ $want == no ]] && return 0
    fi
    sleep 0.05
  done
  return 1
}

# use_agent_peer: the project's agent "Golo agent" is the protocol SDK's peer of the
# integration tests (its command line holds e2e-<pid of the test>); without node or the SDK
# the test is skipped (exit status 77, which CTest shows as a skip).
use_agent_peer() {
  local peers
  peers=$(realpath "$(dirname "$0")/../integration")
  if ! command -v node >/dev/null || [[ ! -d "$peers/node_modules/@agentclientprotocol/sdk" ]]; then
    echo "SKIP: node or the agent SDK is missing (scripts/install-test-deps.sh installs it)"
    exit 77
  fi
  project_agent "Golo agent" node "\"$peers/golo_agent.js\", \"e2e-$$\"" "NODE_PATH = \"$peers/node_modules\""
}

# project_agent NAME COMMAND ARGS [ENV]: the project's agents file names one agent; ARGS and
# ENV are written as they stand inside the TOML array and inline table.
project_agent() {
  mkdir -p "$WORK/.zarvo-golo"
  cat >"$WORK/.zarvo-golo/acp.toml" <<TOML
[[agent]]
name = "$1"
command = "$2"
args = [$3]
env = { ${4:-} }
TOML
}

# click X Y: a primary-button press and release at a cell (SGR mouse report, 1-based).
click() {
  t send-keys -t e2e -l $'\e'"[<0;$(($1 + 1));$(($2 + 1))M"
  t send-keys -t e2e -l $'\e'"[<0;$(($1 + 1));$(($2 + 1))m"
}
