#!/usr/bin/env bash
# An agent conversation as a user has it: the Agent menu starts the agent (a real one, on the
# official protocol SDK), a prompt mentions a file with unsaved edits, the agent asks permission,
# and its write lands in the open buffer while the file on disk stays as it was.
source "$(dirname "$0")/lib.sh"

use_agent_peer
printf 'module main\nfunction area = |w, h| {\n  return w * h\n}\n' >"$WORK/main.golo"
printf 'old\n' >"$WORK/fixed.golo"

start 110 34 fixed.golo main.golo
keys Down End " // edited"
wait_for "main.golo *"
keys M-a
wait_for "Agent status"
keys Enter
wait_for "@ files"
keys "fix @main.golo" Enter
wait_for "Allow"
# The agent read the unsaved text.
screen | grep -qF "// edited" || fail "the agent did not see the unsaved edit"
keys Enter
wait_for "Done."
[[ $(cat "$WORK/fixed.golo") == old ]] || fail "the agent's write reached the disk"
keys C-w
wait_gone "Golo agent"
keys M-0
wait_for "fixed.golo *"
running "golo_agent.js e2e-$$" no 5 || fail "the agent is still running after its window closed"
