# Typed text outlives a kill -9: the next start on the file offers it back and Recover brings
# it; the windows of the last exit come back when the project asks for it; Go to file and
# File ▸ Recent open files by name.
source "$(dirname "$0")/lib.sh"

journals="$HOME/.local/state/zarvo-golo/journals"
editor_pid() { pgrep -P "$(t display -p -t e2e '#{pane_pid}')"; }
# The editor anew in the same server, which a session of its own keeps alive meanwhile.
restart() {
  t has-session -t keep 2>/dev/null || t new-session -d -s keep
  t kill-session -t e2e
  start "$@"
}

printf 'module main\n' >"$WORK/main.golo"
mkdir -p "$WORK/src"
printf 'module second\n' >"$WORK/src/second.golo"

start 100 30 -no-lsp main.golo
keys -l "kept "
wait_for "kept module main"
for ((i = 0; i < 100; i++)); do compgen -G "$journals/*.journal" >/dev/null && break; sleep 0.05; done
compgen -G "$journals/*.journal" >/dev/null || fail "no journal of the typed text"
kill -9 "$(editor_pid)"
wait_for "EDITOR-EXITED-137"

restart 100 30 -no-lsp main.golo
wait_for "Unsaved changes to main.golo from"
keys Enter
wait_for "Recovered the unsaved changes to main.golo"
wait_for "kept module main"
[[ "$(cat "$WORK/main.golo")" == "module main" ]] || fail "the file changed before it was saved"
keys F2
wait_for "Saved main.golo"
for ((i = 0; i < 100; i++)); do compgen -G "$journals/*.journal" >/dev/null || break; sleep 0.05; done
compgen -G "$journals/*.journal" >/dev/null && fail "a journal is left after the save"

# A hang-up keeps the texts twice, in .save files and in journals: the next start asks about
# each text once, and what it recovers takes the .save files along.
keys -l "hung "
keys F4
wait_for "Untitled"
keys -l "draft"
wait_for "draft"
kill -HUP "$(editor_pid)"
wait_for "EDITOR-EXITED-129"
[[ -f "$WORK/main.golo.save" && -f "$WORK/zarvo-golo-untitled.save" ]] || fail "the hang-up kept no .save files"
restart 100 30 -no-lsp main.golo
wait_for "Unsaved changes to main.golo from"
keys Enter
wait_for "Unsaved changes to Untitled from"
keys Enter
wait_for "Recovered the unsaved changes to Untitled"
screen | grep -q "Unsaved changes to" && fail "asked again about a text already recovered"
wait_for "hung kept module main"
wait_for "draft"
# The state writer removes them after what it was handed before has reached the disk.
for f in main.golo.save zarvo-golo-untitled.save; do
  for ((i = 0; i < 100; i++)); do [[ -e "$WORK/$f" ]] || break; sleep 0.05; done
  [[ -e "$WORK/$f" ]] && fail "$f is left after recovering it"
done
keys C-w
wait_for "Untitled * has unsaved changes"
keys M-n
wait_gone "Untitled"
keys F2
wait_for "Saved main.golo"

# Go to file, then the way out with the desktop kept, and back.
mkdir -p "$WORK/.zarvo-golo"
printf '[editor]\nrestore_desktop = true\n' >"$WORK/.zarvo-golo/settings.toml"
keys C-p
wait_for "Go to file"
keys -l "sec"
wait_for "1 of "
keys Enter
wait_for "module second"
keys M-x
wait_for "EDITOR-EXITED-0"

restart 100 30 -no-lsp
wait_for "second.golo"
screen | grep -q "main.golo" || fail "main.golo's window is not back"
screen | grep -q "Untitled" && fail "an untitled window beside the restored ones"
screen | grep -q "╔.* second.golo .*╗" || fail "second.golo is not in front, where it was"

keys F10
wait_for "Go to file…"
keys Down Down Down Right
wait_for "src/second.golo"
screen | grep -q "~" && fail "a hot letter marker shows"
exit 0
