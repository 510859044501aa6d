#!/usr/bin/env bash
# The journal of unsaved changes against kill -9: types into the editor on a real terminal
# (tmux) and kills it at a random instant, many times, then reads what its journal kept.
#   - The recovered text is the file with a prefix of the keys typed, so it was on the screen
#     at some moment, and it holds every key sent more than a second before the kill.
#   - No journal is ever half-written: none has a torn tail.
#   - Every fifth run ends with a save and a second without typing: no journal is left.
#   - Every tenth run has a second editor on the same file: while the first runs, the second
#     does not offer its journal; after the kill a third offers the killed one's only.
# Usage: bench/journal_kill.sh [build] [runs]     (defaults: build/bench, 200)
set -euo pipefail
build=${1:-build/bench}
runs=${2:-200}
bin=$(realpath "$build/zarvo-golo")
inspect=$(realpath "$build/journal_inspect")
work=$(mktemp -d)
sock="zg-kill-$$"
t() { tmux -L "$sock" "$@"; }
trap 't kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="" ZARVO_GOLO_DIR="" LC_ALL=C
mkdir -p "$HOME" "$work/p"
journals="$XDG_STATE_HOME/zarvo-golo/journals"
original=$'module kill.Test\n\nfunction main = |args| {\n  println("hello")\n}\n'
letters=abcdefghijklmnopqrstuvwxyz

now() { date +%s%N; }
# Whether the editor still runs: a killed one may stay a zombie until tmux reaps it.
alive() { [[ -e /proc/$pid && $(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null) != Z ]]; }
screen() { t capture-pane -p -t "$1"; }
fail() {
  echo "FAIL (run $run): $*" >&2
  for s in a b c; do t has-session -t "$s" 2>/dev/null && { echo "--- $s" >&2; screen "$s" >&2; }; done
  exit 1
}
wait_for() {  # session text [seconds]
  local i
  for ((i = 0; i < ${3:-10} * 50; i++)); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.02
  done
  fail "$1 never showed: $2"
}
start() {  # session
  t new-session -d -s "$1" -x 100 -y 30 -c "$work/p" "exec env TERM=xterm-256color $bin -no-lsp main.golo"
  wait_for "$1" "F1 Describe"
}
# type_for SESSION MS: random letters and line breaks for about MS milliseconds, or until the
# editor is killed.
type_for() {
  local until=$(($(now) + $2 * 1000000)) ch
  while (($(now) < until)) && alive; do
    if ((RANDOM % 12 == 0)); then
      t send-keys -t "$1" Enter 2>/dev/null || break
      ch=$'\n'
    else
      ch=${letters:RANDOM%26:1}
      t send-keys -t "$1" -l "$ch" 2>/dev/null || break
    fi
    now >>"$work/sent" || true
    typed+=$ch
    sleep "0.0$((1 + RANDOM % 5))"
  done
}
# kill_in MS: kills the editor from outside after MS milliseconds, whatever it is doing, and
# notes when.
kill_in() {
  (
    sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
    now >"$work/killed"
    kill -9 "$pid"
  ) &
  killer=$!
}
journal_files() { find "$journals" -maxdepth 1 -name '*.journal' 2>/dev/null | sort; }

checked=0 torn=0 saved_clean=0 pairs=0 worst=0 whole=0
# One server for every run, kept alive by a session of its own: a server killed and started
# again at once may still be on its way out.
t new-session -d -s keep
for ((run = 1; run <= runs; run++)); do
  for s in a b c; do t kill-session -t "$s" 2>/dev/null || true; done
  rm -rf "$XDG_STATE_HOME" "$work/p"/*.save*
  printf '%s' "$original" >"$work/p/main.golo"
  : >"$work/sent"
  typed=""
  start a
  pid=$(t display -p -t a '#{pane_pid}')
  mode=$((run % 10))
  if ((mode == 2)); then
    # A second editor while the first has a journal: nothing to offer it.
    type_for a 400
    sleep 0.3
    start b
    sleep 0.5
    screen b | grep -q "Recover" && fail "the second editor offered the first one's live journal"
    t send-keys -t b -l "zz"
    sleep 0.3
  fi
  if ((mode == 5)); then
    type_for a $((1000 + RANDOM % 3000))
    t send-keys -t a F2
    wait_for a "Saved main.golo" 5
    sleep 1.2
    kill_in 0
  elif ((mode == 7)); then
    # Saved along the way, typed on after.
    type_for a $((500 + RANDOM % 1500))
    t send-keys -t a F2
    kill_in $((200 + RANDOM % 1500))
  else
    kill_in $((1000 + RANDOM % 3000))
  fi
  type_for a 10000
  wait "$killer"
  while alive; do sleep 0.01; done
  killed=$(cat "$work/killed")

  # What was kept: the killed editor's journal (the one no one holds), else the file.
  kept="$work/p/main.golo"
  for j in $(journal_files); do
    line=$("$inspect" "$j") || fail "$j is not a journal"
    [[ $line == *" torn=0 "* ]] || { torn=$((torn + 1)); echo "torn: $line" >&2; }
    if [[ $line == *"held=no"* ]]; then
      "$inspect" --text "$j" >"$work/recovered"
      kept="$work/recovered"
    fi
  done
  if ((mode == 5)); then
    [[ -z $(journal_files) ]] || fail "a journal is left after the save: $(journal_files)"
    saved_clean=$((saved_clean + 1))
  fi
  size=$(wc -c <"$kept")
  k=$((size - ${#original}))
  ((k >= 0 && k <= ${#typed})) || fail "kept $size bytes, not the file with some of the ${#typed} keys typed"
  { printf '%s' "${typed:0:k}"; printf '%s' "$original"; } >"$work/expected"
  cmp -s "$kept" "$work/expected" || fail "the kept text is not the file with the first $k keys typed"
  # Every key sent a second before the kill is in; the oldest one missing says how far back.
  total=$(wc -l <"$work/sent")
  if ((k < total)); then
    missing=$(sed -n "$((k + 1))p" "$work/sent")
    lag=$(((killed - missing) / 1000000))
    ((lag < 1000)) || fail "a key sent ${lag} ms before the kill is missing"
    ((lag > worst)) && worst=$lag
  else
    whole=$((whole + 1))
  fi

  if ((mode == 2)); then
    # A third editor offers the killed one's journal, and only that one.
    start c
    wait_for c "Recover"
    t send-keys -t c M-d
    sleep 0.5
    screen c | grep -q "Recover" && fail "the third editor offered the live editor's journal"
    [[ $(journal_files | wc -l) -eq 1 ]] || fail "expected only the live editor's journal: $(journal_files)"
    "$inspect" "$(journal_files)" | grep -q "held=yes" || fail "the journal left is not the live editor's"
    pairs=$((pairs + 1))
  fi
  checked=$((checked + 1))
  ((checked % 20 == 0)) && echo "... $checked runs" >&2
done
echo "runs: $checked killed with SIGKILL at a random instant while typing"
echo "recovered text equal to the screen of at most 1 s before: $checked of $checked"
echo "  with every key typed: $whole; the oldest key missing otherwise was sent at most ${worst} ms before the kill"
echo "journals half-written: $torn"
echo "journals left after a save: 0 of $saved_clean runs"
echo "two editors on one file: $pairs runs, no live journal offered, the killed one's offered"
