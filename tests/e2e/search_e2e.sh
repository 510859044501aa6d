# Find in files through the menus in a real terminal: the results window counts and lists the
# matches, Enter opens one, Alt-. steps to the next; Ctrl-\ replaces in the file with a question.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/src"
printf 'let total = 1\nlet totals = total\n' > "$WORK/src/a.golo"
printf 'total\n' > "$WORK/notes.md"
start 120 30
wait_for "Alt-X"

keys M-s i                     # Search ▸ Find in files…
wait_for "File names"
keys -l "total"
keys Tab Tab Tab Tab Space M-f  # Whole words, then Find
wait_for "Search \"total\": 3 matches in 2 files"
screen | grep -q "src/a.golo:2:14: let totals = total" || fail "a listed match"
keys Down Down Down Down Enter  # the second match in src/a.golo
wait_for "═ a.golo ═"
row 29 | grep -q "2:19" || fail "cursor after opening a result"
keys M-.                       # round to the first result: notes.md
wait_for "═ notes.md ═"

keys 'C-\'                     # Replace…, in notes.md
wait_for "Replace with:"
keys -l "total"
keys Tab
keys -l "sum"
keys M-o
wait_for "Replace this match?"
keys M-y
wait_for "Replaced 1 match"
screen | grep -q "│1 sum\|║1 sum" || fail "replaced text"
exit 0
