# The editor opens full-screen with its bars, drives a menu from the keyboard, and gives the
# terminal back when Alt-X quits.
source "$(dirname "$0")/lib.sh"

# Without a terminal the run ends at once with the reason and status 1.
set +e
setsid "$BIN" </dev/null >/dev/null 2>"$WORK/err"
rc=$?
set -e
[[ $rc -eq 1 ]] || fail "status without a terminal: $rc"
grep -q "^zarvo-golo: opening the terminal: " "$WORK/err" || fail "message: $(cat "$WORK/err")"

# A broken settings file costs one line on standard error, then the defaults.
mkdir -p "$WORK/.zarvo-golo"
printf '[editor]\nautosave_delay = "soon"\n' > "$WORK/.zarvo-golo/settings.toml"
start 100 30 -no-lsp
row 0 | grep -q "^ File  Edit  Search  Run  Code  Options  Window  Snippets  Agent  Golo  Help" ||
  fail "menu bar"
row 29 | grep -q "F1 Describe  F2 Save  F3 Open  F6 Window  F7 Next  F10 Menu  Alt-X Exit" ||
  fail "status bar"
row 5 | grep -q "░░$" || fail "desktop pattern beside the window"
screen | grep -q "Untitled" || fail "the untitled window"

keys F10
wait_for "Save as…"
keys Escape
wait_gone "Save as…"

click 9 0   # the Help menu's neighbour: Edit
wait_for "Select all"
keys Escape

keys M-x
wait_for "EDITOR-EXITED-0"
# The alternate screen is gone: the terminal's own screen shows again, with the settings error
# written before the editor took the screen.
screen | grep -q "░" && fail "desktop still shown after exit"
screen | grep -q 'zarvo-golo: reading .*settings.toml: autosave_delay "soon" is not a du' ||
  fail "settings error line"
exit 0
