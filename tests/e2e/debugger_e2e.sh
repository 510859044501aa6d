#!/usr/bin/env bash
# The debugger in a real terminal, against real adapters. debugpy: a breakpoint set with a click
# in the gutter and a conditional one from the dialog, Start with F5, the stopped line marked,
# steps over, into and out with their keys, the variables and a watch in their windows, the
# program in a terminal window reading what the user types, Stop ending everything. delve: a
# breakpoint hit, a step, the variables, and leaving the editor with the session stopped ending
# the adapter and the program. Without the adapters the test is skipped; under CI=true it fails.
GOCACHE_DIR=$(go env GOCACHE 2>/dev/null || true)
source "$(dirname "$0")/lib.sh"

missing() {
  if [[ ${CI:-} == true ]]; then fail "$1 (scripts/install-test-deps.sh installs it)"; fi
  echo "SKIP: $1"
  exit 77
}
/usr/bin/python3 -c "import debugpy" 2>/dev/null || missing "python3-debugpy is not installed"
command -v dlv >/dev/null && command -v go >/dev/null || missing "delve or the Go toolchain is not installed"

# leftover DIR [SECONDS]: until no process but the editor works in the folder; fails after.
leftover() {
  local dir=$1 limit=${2:-10} i p found=""
  for ((i = 0; i <= limit * 20; i++)); do
    found=""
    for p in /proc/[0-9]*; do
      [[ $(readlink "$p/cwd" 2>/dev/null) == "$dir" ]] || continue
      [[ $(readlink "$p/exe" 2>/dev/null) == "$BIN" ]] && continue
      found+=" ${p#/proc/}"
    done
    [[ -z $found ]] && return 0
    sleep 0.05
  done
  [[ $limit -gt 0 ]] && ps -o pid,args -p "${found# }" >&2
  return 1
}

# debug_file DIR ADAPTER ARGUMENTS: the project's one configuration, with TOML as it stands.
debug_file() {
  mkdir -p "$1/.zarvo-golo"
  printf '[[configuration]]\nname = "%s"\nadapter = %s\n[configuration.arguments]\n%s\n' \
    "$(basename "$1")" "$2" "$3" >"$1/.zarvo-golo/debug.toml"
}
# edit_in DIR FILE [ENV...]: the editor working in the folder (the shell around it does not),
# 100x34, its window's line n on screen row n + 1 with the gutter from column 1.
edit_in() {
  local dir=$1 file=$2
  shift 2
  t new-session -d -s e2e -x 100 -y 34 -c "$WORK" \
    "env -C $dir TERM=xterm-256color $* $BIN -no-lsp $file; echo EDITOR-EXITED-\$?; sleep 30"
  wait_for "F1 Describe"
}
go_to() {
  keys C-g
  wait_for "Go to line"
  keys "$1" Enter
}

mkdir -p "$WORK/py" "$WORK/go"
cat >"$WORK/py/main.py" <<'PY'
def helper(n):
    total = n * 2
    return total


def main():
    x = 1
    for i in range(3):
        x = x + i
    y = helper(x)
    name = input("name? ")
    print("result", y, "for", name)


main()
PY
debug_file "$WORK/py" '["/usr/bin/python3", "-m", "debugpy.adapter"]' \
  "program = \"$WORK/py/main.py\"
console = \"integratedTerminal\"
python = \"/usr/bin/python3\""

edit_in "$WORK/py" main.py
click 1 8                     # line 7, "x = 1"
wait_for "● 7 "
go_to 9                       # "x = x + i"
keys M-r
wait_for "Breakpoint options"
keys t
wait_for "Breakpoint on line 9"
keys -l "i == 2"
keys Enter
wait_for "◆ 9 "

keys F5
wait_for "Stopped: breakpoint" 30
wait_for "► 7 "
keys F11
wait_for "► 8 "
keys F5                       # past the first rounds of the loop
wait_for "► 9 " 20

# The variables and a watch, tiled beside the editor.
keys M-r
keys w
keys v
wait_for "Variables ═"
wait_for "i = 2"
keys M-r
keys w
keys w
wait_for "Watches ═"
keys IC
keys -l "x * 10"
keys Enter
wait_for "x * 10 = 20"

keys M-w
keys i                        # Window ▸ Tile
sleep 0.3
for ((n = 0; n < 5; n++)); do
  screen | grep -q "main.py ═" && break
  keys F6
  sleep 0.3
done
go_to 10
keys C-F9                     # a breakpoint on the call to helper
keys F5
wait_for "►10 " 20
keys C-F11
wait_for "► 2 " 20            # into helper
wait_for "n = 4"
keys S-F11
wait_for "►10 " 20            # out, back on the call

# The program reads from its terminal window.
keys F5
wait_for "name? " 20
for ((n = 0; n < 6; n++)); do
  screen | grep -q "Python Debug Console ═" && break
  keys F6
  sleep 0.3
done
keys -l "Ada"
keys Enter
wait_for "result 8 for Ada" 20
wait_for "The debug session ended" 20
leftover "$WORK/py" || fail "the program or the adapter still runs"

# Stop ends the adapter and the program.
keys F5
wait_for "Stopped: breakpoint" 30
leftover "$WORK/py" 0 && fail "nothing runs the program"
keys S-F5
wait_for "The debug session ended" 20
leftover "$WORK/py" || fail "Stop left the program or the adapter running"
keys M-x
wait_for "EDITOR-EXITED-0"
t kill-server

# delve: a breakpoint hit and a step, then leaving the editor while stopped.
cat >"$WORK/go/main.go" <<'GO'
package main

import "fmt"

func main() {
	x := 1
	for i := 0; i < 3; i++ {
		x = x + i
	}
	fmt.Println("result", x)
}
GO
printf 'module example.com/prog\n\ngo 1.19\n' >"$WORK/go/go.mod"
debug_file "$WORK/go" '["dlv", "dap", "--client-addr={address}"]' "mode = \"debug\"
program = \"$WORK/go\""
edit_in "$WORK/go" main.go GOPROXY=off GOTOOLCHAIN=local "GOCACHE=$GOCACHE_DIR"
go_to 8
keys C-F9
wait_for "● 8 "
keys F5
wait_for "► 8 " 120
keys M-r
keys w
keys v
wait_for "i = 0"
keys F11
wait_for "Stopped: step" 20
leftover "$WORK/go" 0 && fail "nothing runs the program"
keys M-x
wait_for "EDITOR-EXITED-0" 20
leftover "$WORK/go" 0 || fail "the program or the adapter outlived the editor"
exit 0
