# Two editor windows: type into one, select with Shift, copy, and paste into the other.
source "$(dirname "$0")/lib.sh"

printf 'first line\n' > "$WORK/a.golo"
printf 'other\n' > "$WORK/b.golo"
start 90 24 a.golo b.golo
wait_for "b.golo"

# b.golo is in front: type at its start, then select the typed word with Shift-Right.
keys -l "hello "
wait_for "hello other"
keys Home S-Right S-Right S-Right S-Right S-Right C-c
keys F6                     # to a.golo: its frame becomes the active one's double line
wait_for "═ a.golo ═"
keys End C-v
wait_for "first linehello"
row 23 | grep -q "1:16" || fail "cursor status after the paste"
# Both windows show their modified mark.
screen | grep -q "a.golo \*" || fail "modified mark on a.golo"
keys F6
wait_for "═ b.golo * ═"
exit 0
