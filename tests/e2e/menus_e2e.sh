# Menus with the mouse, and the file dialog with F3.
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/src"
printf 'in the file\n' > "$WORK/src/pick.golo"
start 100 30

# File ▸ New with the mouse.
click 2 0
wait_for "Save as…"
click 4 2                   # "New" on the first item row
wait_for "Untitled"

# F3 opens the file dialog; enter src/ and pick the file.
keys F3
wait_for "Open — "
keys -l "src/pick.golo"
keys Enter
wait_for "in the file"
screen | grep -q "pick.golo" || fail "window title"
exit 0
