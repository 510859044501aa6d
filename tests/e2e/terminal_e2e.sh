# Programs in a terminal window get what TERM=xterm-256color promises them: line drawing,
# sequences of other functions left alone rather than run as another, and answers to their
# queries. vttest, which asks for the terminal's attributes before it shows anything, starts
# without a key and draws its cursor-movement and insert/delete-line screens as xterm does.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 SHELL=/bin/sh PS1='$ '

# The terminal window is the second window: 86x30 makes its inside exactly 80x24, from row 4
# and column 3 of the screen.
start 86 30 -no-lsp
keys F8
wait_for "\$ "

# inside: the terminal's 24 rows, without trailing blanks.
inside() {
  local line
  screen | sed -n '5,28p' | while IFS= read -r line; do
    line=${line:3:80}
    printf '%s\n' "${line%"${line##*[! ]}"}"
  done
}

keys -l "printf '\\033(0lqqk\\033(B|\\033)0\\016x\\017|\\n'"
keys Enter
wait_for "┌──┐|│|"

# xterm's modifyOtherKeys, as editors send it at start, is not underline and dim.
keys -l "printf '\\033[>4;2mplain\\033[4:3mcurly\\033[m\\n'"
keys Enter
wait_for "plaincurly"
styled=$(t capture-pane -e -p -t e2e | grep -F "plain" | tail -n1)
[[ $styled != *$'\e[4m'plain* && $styled != *$'\e[2m'plain* ]] || fail "plain text is styled: $styled"
[[ $styled == *curly* && $styled != *:* ]] || fail "the curly underline showed as text: $styled"

if ! command -v vttest >/dev/null; then
  [[ ${CI:-} != true ]] || fail "vttest is missing (scripts/install-test-deps.sh installs it)"
  echo "SKIP: vttest is missing (scripts/install-test-deps.sh installs it)"
  exit 0
fi
keys -l "clear; vttest"
keys Enter
wait_for "Enter choice number (0 - 12)"

# want SCREEN: the inside shows exactly what xterm shows for the screen.
want() {
  local i
  for ((i = 0; i < 100; i++)); do
    [[ "$(inside)" == "$1" ]] && return 0
    sleep 0.05
  done
  diff <(printf '%s\n' "$1") <(inside) >&2 || true
  fail "the screen is not xterm's"
}

border=$(printf '%80s' '' | tr ' ' '*')
plus="*$(printf '%78s' '' | tr ' ' '+')*"
side="*+$(printf '%76s' '')+*"
frame="*+        E$(printf '%58s' '' | tr ' ' 'E')E        +*"
empty="*+        E$(printf '%58s' '')E        +*"
text() { printf '*+        E %-56s E        +*' "$1"; }
keys 1 Enter
want "$border
$plus
$side
$side
$side
$side
$side
$side
$frame
$empty
$(text "The screen should be cleared,  and have an unbroken bor-")
$(text "der of *'s and +'s around the edge,   and exactly in the")
$(text "middle  there should be a frame of E's around this  text")
$(text "with  one (1) free position around it.    Push <RETURN>")
$empty
$frame
$side
$side
$side
$side
$side
$side
$plus
$border"
# Return through the menu's other screens to the main menu: vttest drops keys typed ahead,
# so each Enter waits for the screen it brings.
for ((n = 0; n < 12; n++)); do
  before=$(inside)
  keys Enter
  for ((i = 0; i < 60; i++)); do
    [[ "$(inside)" != "$before" ]] && break
    sleep 0.05
  done
  screen | grep -qF "Enter choice number (0 - 12)" && break
done
wait_for "Enter choice number (0 - 12)"

keys 8 Enter
rows=""
for letter in A B C D E F G H I J K L M N O P Q R S T U V W X; do
  line=$(printf '%80s' '' | tr ' ' "$letter")
  [[ $letter == D ]] && line="Screen accordion test (Insert & Delete Line). Push <RETURN>${line:0:21}"
  rows+="$line"$'\n'
done
want "${rows%$'\n'}"
exit 0
