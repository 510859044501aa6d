# The editor opens full-screen with its bars, drives a menu from the keyboard, and gives the
# terminal back when Alt-X quits.
source "$(dirname "$0")/lib.sh"

start 100 30
row 0 | grep -q "^ File  Edit  Search  Run  Code  Options  Window  Snippets  Agent  Golo  Help" ||
  fail "menu bar"
row 29 | grep -q "F1 Describe  F2 Save  F3 Open  F6 Window  F7 Next  F10 Menu  Alt-X Exit" ||
  fail "status bar"
row 5 | grep -q "░░░░" || fail "desktop pattern"

keys F10
wait_for "Save as…"
keys Escape
wait_gone "Save as…"

click 9 0   # the Help menu's neighbour: Edit
wait_for "Select all"
keys Escape

keys M-x
wait_for "EDITOR-EXITED-0"
# The alternate screen is gone: the shell's own screen shows again, not the desktop.
screen | grep -q "░" && fail "desktop still shown after exit"
exit 0
