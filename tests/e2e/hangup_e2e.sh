# A hang-up, as a dropped remote session sends it: the unsaved text of a file and of an untitled
# buffer is kept beside them and named on standard error, the terminal comes back, the editor
# dies of the hang-up, and an agent that ignores its input closing and SIGTERM is gone with it.
source "$(dirname "$0")/lib.sh"

project_agent Stubborn sh "\"-c\", \"trap '' TERM; echo \$\$ > $WORK/agent.pid; while :; do sleep 1; done\""
printf 'old\n' >"$WORK/a.txt"

start 100 30 -no-lsp a.txt "2>$WORK/err"
keys -l "typed "
wait_for "a.txt *"
keys F4
wait_for "Untitled"
keys -l "one"
keys Enter
keys -l "two"
wait_for "two"
keys M-a
wait_for "Agent status"
keys Enter
for ((i = 0; i < 100; i++)); do [[ -s "$WORK/agent.pid" ]] && break; sleep 0.05; done
agent=$(cat "$WORK/agent.pid") || fail "the agent did not start"

editor=$(pgrep -P "$(t display -p -t e2e '#{pane_pid}')") || fail "no editor process"
kill -HUP "$editor"
wait_for "EDITOR-EXITED-129"
screen | grep -q "░" && fail "desktop still shown after the hang-up"

[[ "$(cat "$WORK/a.txt")" == "old" ]] || fail "the file itself changed"
[[ "$(cat "$WORK/a.txt.save")" == "typed old" ]] || fail "a.txt.save: $(cat "$WORK/a.txt.save")"
[[ "$(cat "$WORK/zarvo-golo-untitled.save")" == $'one\ntwo' ]] ||
  fail "untitled: $(cat "$WORK/zarvo-golo-untitled.save")"
here=$(cd "$WORK" && pwd -P)
expected="zarvo-golo: unsaved changes kept in $here/a.txt.save
zarvo-golo: unsaved changes kept in $here/zarvo-golo-untitled.save"
[[ "$(cat "$WORK/err")" == "$expected" ]] || fail "standard error: $(cat "$WORK/err")"

# Dead and reaped, or at least dead: a zombie waits only for its new parent.
for ((i = 0; i < 100; i++)); do
  if [[ ! -e /proc/$agent ]] || grep -q ') Z' "/proc/$agent/stat" 2>/dev/null; then exit 0; fi
  sleep 0.05
done
fail "the agent outlived the editor"
