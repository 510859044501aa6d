# A new buffer saved with F2 through the Save-as dialog, then changed by another program and
# reloaded by the editor.
source "$(dirname "$0")/lib.sh"

start 100 30
keys -l "draft text"
wait_for "draft text"
keys F2
wait_for "Save as"
keys -l "$WORK/saved.golo"
keys Enter
wait_for "Saved saved.golo"
[[ "$(cat "$WORK/saved.golo")" == "draft text" ]] || fail "file content after save"
screen | grep -q "saved.golo \*" && fail "still marked modified after saving"

printf 'changed outside\n' > "$WORK/saved.golo"
wait_for "changed outside" 5
wait_for "Reloaded saved.golo"
exit 0
