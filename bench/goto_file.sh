#!/usr/bin/env bash
# Go to file in a project of 100,000 files (1,000 folders of 100), on a pseudo-terminal at
# 120x40, measured from outside the process: Ctrl-P until the listing is shown whole (the
# walk runs off the loop, the list fills as it goes), then each key typed into the prompt as
# the time to the last byte of the frame that shows the narrowed list.
set -euo pipefail
build=$(realpath "${1:-build/bench}")
probe="$build/frame_probe"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_STATE_HOME="$dir/state"
mkdir -p "$dir/p"
(
  cd "$dir/p"
  for ((f = 0; f < 1000; f++)); do
    d="src/pkg$((f / 100))/module$f"
    mkdir -p "$d"
    (cd "$d" && touch $(seq -f "file%g.golo" $((f * 100)) $((f * 100 + 99))))
  done
)
echo "== $(find "$dir/p" -type f | wc -l) files"
cd "$dir/p"
"$probe" --size 120x40 --runs 3 --marker "Alt-X" \
  --step 'Ctrl-P (walk, list)=\x10' --step 'type m=m' --step 'type o=o' --step 'type d=d' \
  --step 'type 7=7' --step 'type 7=7' --step 'type " f"= f' --step 'type 9=9' \
  --step 'erase and type a key again*20=\x7fx' \
  -- "$build/zarvo-golo" -no-lsp
