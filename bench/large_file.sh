#!/usr/bin/env bash
# Opens a generated 24 MB, 1,000,000-line Golo file at 120x40 on a pseudo-terminal, measured
# from outside the process, and the same with vim and nano for comparison: start-up to the first
# complete frame, the time from a character typed at the end of the file to the last byte of the
# frame that shows it, the bytes of that frame, and peak resident memory.
set -euo pipefail
build=${1:-build/bench}
probe="$build/frame_probe"
file=$(mktemp --suffix=.golo)
trap 'rm -f "$file"' EXIT

awk 'BEGIN {
  print "module bench.Large"
  for (i = 1; i < 1000000; i++) {
    m = i % 4
    if (m == 0) printf "function f%07d = |a, b| {\n", i
    else if (m == 1) printf "  let x = a + %7d # a note on x ------\n", i
    else if (m == 2) printf "  return \"s%07d\" + x\n", i
    else print "}"
  }
}' > "$file"
echo "file: $(wc -l < "$file") lines, $(( $(stat -c %s "$file") / 1000000 )) MB"

echo "-- zarvo-golo"
"$probe" --size 120x40 --runs 5 --marker "Alt-X" \
  --step 'to the end (Ctrl-End)=\e[1;5F' --step 'type at the end*=x' -- "$build/zarvo-golo" -no-lsp "$file"
if command -v vim >/dev/null; then
  echo "-- vim"
  "$probe" --size 120x40 --runs 5 --marker "1000000L" \
    --step 'to the end (G, A)=GA' --step 'type at the end*=x' -- vim -u NONE -i NONE -N -n "$file"
fi
if command -v nano >/dev/null; then
  echo "-- nano"
  "$probe" --size 120x40 --runs 5 --marker "1000000 lines" \
    --step 'to the end (Alt-/)=\e/' --step 'type at the end*=x' -- nano --ignorercfiles "$file"
fi
