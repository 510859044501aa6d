#!/usr/bin/env bash
# An agent runs a command in a terminal window: after the agent's own permission question, the
# window opens behind the conversation (typing stays in the prompt), shows the command's
# output, takes the user's typing, and says in its title when the command has ended; the
# agent gets the output. Leaving the editor ends a command that is still running.
source "$(dirname "$0")/lib.sh"

use_agent_peer

TITLE='Golo agent: sh -c echo ready; read x; echo got $x'
start 110 34
keys M-a
wait_for "Agent status"
keys Enter
wait_for "@ files"
keys 'term echo ready; read x; echo got $x' Enter
wait_for "Allow"
keys Enter
# The tool call shows the command's output; the conversation keeps the keyboard.
wait_for "  ready"
screen | grep -qF "$TITLE" && fail "the terminal window came to the front"
keys "typed here"
wait_for "> typed here"
keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
wait_gone "typed here"

# The terminal window, reached with the next-window key, takes the user's answer.
keys F6
wait_for "$TITLE ═"
keys "yes" Enter
wait_for "$TITLE — done"
wait_for "got yes"
# Back to the conversation, a window or two further on.
REPLY='waited: exit 0; output "ready\nyes\ngot yes\n", truncated false, exit 0'
for ((n = 0; n < 3; n++)); do
  keys F6
  sleep 0.3
  screen | grep -qF "@ files" && break
done
wait_for "$REPLY"

# A command still running when the editor exits ends with it.
keys "term sleep 77$$" Enter
wait_for "Allow"
keys Enter
running "sleep 77$$" || fail "the command did not start"
keys M-x
wait_for "EDITOR-EXITED-0"
running "sleep 77$$" no 5 || fail "the agent's command is still running after the editor exited"
