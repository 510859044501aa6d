#!/usr/bin/env bash
# Large files at 120x40 on a pseudo-terminal, measured from outside the process, with vim and
# nano for comparison (when installed):
#   - a generated 24 MB, 1,000,000-line Golo file: start-up to the first complete frame and that
#     frame's bytes; a character typed at the end, Enter on the last visible row (repeated, for
#     the median and the 99th percentile), PgDn from the top, and characters typed and deleted in
#     the middle of a coloured line (line 2, before its 13th character), each as the time to the
#     last byte of the frame that shows it and that frame's bytes;
#   - a 5 MB minified script of one line: start-up, a character typed at its start and at its
#     end;
#   - the same at 50 MB (the program only: the peers take seconds per key there);
# and for each run the peak resident memory.
set -euo pipefail
build=${1:-build/bench}
probe="$build/frame_probe"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The journals of what is typed go with the rest, not into the user's state folder; each run of
# the probe starts without the journal the last one's end (a SIGTERM) left.
export XDG_STATE_HOME="$dir/state"
run_probe() {
  rm -rf "$XDG_STATE_HOME"
  "$probe" "$@"
}

large="$dir/large.golo"
awk 'BEGIN {
  print "module bench.Large"
  for (i = 1; i < 1000000; i++) {
    m = i % 4
    if (m == 0) printf "function f%07d = |a, b| {\n", i
    else if (m == 1) printf "  let x = a + %7d # a note on x ------\n", i
    else if (m == 2) printf "  return \"s%07d\" + x\n", i
    else print "}"
  }
}' > "$large"

# One line of minified script, `bytes` long, ended by a line feed.
minified() {
  awk -v bytes="$1" 'BEGIN {
    ORS = ""
    for (i = 0; n < bytes; i++) {
      s = sprintf("var a%d=function(b,c){return b+\"s%d\"/*c*/+c[%d]||/x+/.test(b);};", i, i, i % 97)
      print s
      n += length(s)
    }
    print "\n"
  }'
}
minified 5000000 > "$dir/line5.js"
minified 50000000 > "$dir/line50.js"

describe() { echo "== $(basename "$1"): $(wc -l < "$1") line(s), $(( $(stat -c %s "$1") / 1000000 )) MB"; }

describe "$large"
echo "-- zarvo-golo"
run_probe --size 120x40 --runs 5 --marker "Alt-X" \
  --step 'to the end (Ctrl-End)=\e[1;5F' --step 'type at the end*=x' --step 'Enter at the end*200=\r' \
  --step 'to the start (Ctrl-Home)=\e[1;5H' --step 'PgDn*20=\e[6~' \
  --step 'to the start (Ctrl-Home)=\e[1;5H' --step 'down a line=\e[B' --step 'right*12=\e[C' \
  --step 'type in the middle*=x' --step 'Backspace in the middle*=\x7f' \
  -- "$build/zarvo-golo" -no-lsp "$large"
if command -v vim >/dev/null; then
  echo "-- vim"
  run_probe --size 120x40 --runs 5 --marker "1000000L" \
    --step 'to the end (G, A)=GA' --step 'type at the end*=x' --step 'Enter at the end*200=\r' \
    --step 'leave insert mode (Esc)=\e' --step 'to the start (gg)=gg' --step 'PgDn*20=\e[6~' \
    --step 'to line 2, column 13 (2G13|i)=2G13|i' \
    --step 'type in the middle*=x' --step 'Backspace in the middle*=\x7f' \
    -- vim -u NONE -i NONE -N -n "$large"
fi
if command -v nano >/dev/null; then
  echo "-- nano"
  run_probe --size 120x40 --runs 5 --marker "1000000 lines" \
    --step 'to the end (Alt-/)=\e/' --step 'type at the end*=x' --step 'Enter at the end*200=\r' \
    --step 'to the start (Alt-\)=\e\\' --step 'PgDn*20=\e[6~' \
    --step 'to line 2, column 13 (Ctrl-_ 2,13)=\x1f2,13\r' \
    --step 'type in the middle*=x' --step 'Backspace in the middle*=\x7f' \
    -- nano --ignorercfiles "$large"
fi

for file in "$dir/line5.js" "$dir/line50.js"; do
  describe "$file"
  echo "-- zarvo-golo"
  run_probe --size 120x40 --runs 3 --marker "Alt-X" \
    --step 'type at the start*20=x' --step 'to the end (Ctrl-End)=\e[1;5F' --step 'type at the end*20=x' \
    -- "$build/zarvo-golo" -no-lsp "$file"
  [[ $file == */line5.js ]] || continue
  if command -v vim >/dev/null; then
    echo "-- vim"
    run_probe --size 120x40 --runs 3 --marker "1L" \
      --step 'insert mode (i)=i' --step 'type at the start*5=x' --step 'leave insert mode (Esc)=\e' \
      --step 'to the end (A)=A' --step 'type at the end*5=x' \
      -- vim -u NONE -i NONE -N -n "$file"
  fi
  if command -v nano >/dev/null; then
    echo "-- nano"
    run_probe --size 120x40 --runs 3 --marker "1 line" \
      --step 'type at the start*5=x' --step 'to the end (Ctrl-E)=\x05' --step 'type at the end*5=x' \
      -- nano --ignorercfiles "$file"
  fi
done
