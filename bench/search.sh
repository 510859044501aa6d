#!/usr/bin/env bash
# Searching and replacing, measured from outside the editor on a pseudo-terminal, with ripgrep
# and vim doing the same work in the same run for comparison (scripts/install-deps.sh --bench):
#   - find in files over ten copies of /usr/include (page cache warm), a literal word and a
#     regular expression: the first results and the final count on screen, keys typed in an
#     editor window meanwhile; `rg -c` over the same tree;
#   - the tree also holds a 10 MB one-line file, a file of NUL bytes, a FIFO and a 2 GB sparse
#     file, and a regular expression that backtracking engines take forever on is searched in
#     the long line;
#   - replace all of 100,000 matches in a 1,000,000-line file and its undo; vim's :%s and undo;
#   - replace in files across 1,000 files, applied whole, and killed in the middle of applying
#     (each file must then be its old or its new text).
# SEARCH_TREE names a folder to keep the tree in between runs (default: under the build folder).
set -euo pipefail
build=${1:-build/bench}
probe="$build/search_probe"
editor="$build/zarvo-golo"
tree=${SEARCH_TREE:-$build/search-tree}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$tree/.complete" ]]; then
  rm -rf "$tree"
  mkdir -p "$tree/odd"
  for i in $(seq 1 10); do cp -r /usr/include "$tree/copy$i"; done
  head -c 10000000 /dev/zero | tr '\0' 'a' > "$tree/odd/one-line.txt"
  head -c 1000000 /dev/zero > "$tree/odd/nul.bin"
  mkfifo "$tree/odd/fifo"
  truncate -s 2G "$tree/odd/sparse.img"
  touch "$tree/.complete"
fi
echo "== the tree: $(find "$tree" -type f | wc -l) files, $(du -sh --apparent-size --exclude=sparse.img "$tree" | cut -f1) (and a 2 GB sparse file)"

# Best of five, after a run that warms the cache.
rgTime() {
  rg -c "$@" "$tree" > /dev/null || true
  local best=999999
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    rg -c "$@" "$tree" > /dev/null || true
    t1=$(date +%s%N)
    (( (t1 - t0) / 1000000 < best )) && best=$(( (t1 - t0) / 1000000 ))
  done
  echo "$best"
}

word=namespace
regex='struct [a-z_]+_ops\b'
for pattern in "$word" "$regex"; do
  kind=$([[ $pattern == "$word" ]] && echo "" || echo regex)
  flags=(-i)
  [[ -n $kind ]] || flags+=(-F)
  echo "-- rg -c $pattern: $(rg -c "${flags[@]}" -e "$pattern" "$tree" 2>/dev/null | awk -F: '{n += $NF} END {print n}') matching lines," \
       "best of five $(rgTime "${flags[@]}" -e "$pattern") ms"
  "$probe" "$editor" files "$tree" "$pattern" $kind
done
echo "-- rg -c (a*)*b over the tree: $(rgTime -e '(a*)*b') ms"
"$probe" "$editor" find-line "$tree/odd/one-line.txt" '(a*)*b'

big="$work/big.txt"
awk 'BEGIN { for (i = 0; i < 1000000; i++) printf "line %07d %s\n", i, (i % 10 == 0 ? "needle here" : "nothing here") }' > "$big"
echo "== $(basename "$big"): $(wc -l < "$big") lines, $(grep -c needle "$big") with a match"
"$probe" "$editor" replace-all "$big" needle pin
if command -v vim >/dev/null; then
  timeVim() {
    local t0 t1
    t0=$(date +%s%N)
    vim -u NONE -i NONE -N -n -es "$@" -c 'q!' "$big"
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
  }
  load=$(timeVim)
  subst=$(timeVim -c '%s/needle/pin/g')
  undo=$(timeVim -c '%s/needle/pin/g' -c 'undo')
  echo "-- vim: :%s/needle/pin/g $(( subst - load )) ms, its undo $(( undo - subst )) ms (load $load ms taken off)"
fi

files="$work/files"
mkdir -p "$files"
makeFiles() {
  for i in $(seq 1 1000); do
    printf 'file %d\nold value one\nkeep\nold value two\n' "$i" > "$files/f$i.txt"
  done
}
makeFiles
"$probe" "$editor" replace-files "$files" old new
echo "-- after the apply: $(grep -l '^new value one' "$files"/*.txt | wc -l) of 1000 files replaced"
# Killed in the middle: each file is its old or its new text, nothing else.
for after in 100 300 500; do
  makeFiles
  "$probe" "$editor" replace-files "$files" old new "$after"
  old=0 new=0 other=0
  for f in "$files"/*.txt; do
    n=${f##*/f}; n=${n%.txt}
    case "$(cat "$f")" in
      "$(printf 'file %d\nold value one\nkeep\nold value two' "$n")") old=$((old + 1)) ;;
      "$(printf 'file %d\nnew value one\nkeep\nnew value two' "$n")") new=$((new + 1)) ;;
      *) other=$((other + 1)) ;;
    esac
  done
  leftovers=$(find "$files" -name '.*' -type f | wc -l)
  echo "-- killed after $after ms: $new new, $old old, $other neither, $leftovers temporary files left"
done
