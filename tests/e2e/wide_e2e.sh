# Wide and combining characters: an editor window shows a CJK line, an emoji line and a
# combining accent whole, and a terminal window shows a CJK line, with the window frames where
# they belong.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 SHELL=/bin/sh PS1='$ '

# frame_col ROW: the display column of the last vertical frame line on the row.
frame_col() {
  local line prefix
  line=$(row "$1")
  prefix=${line%[║│]*}
  [[ "$prefix" != "$line" ]] || fail "no frame on row $1"
  printf '%s' "$prefix" | wc -L
}

# row_of TEXT: the first row showing the text.
row_of() { screen | grep -nF -- "$1" | head -n1 | cut -d: -f1 | awk '{print $1 - 1}'; }

printf '日本語x\nfmt.Println("é😀", x)\ncafe\xcc\x81 ok\n\n' > "$WORK/wide.golo"
start 70 16 -no-lsp wide.golo
wait_for "日本語x"
wait_for 'fmt.Println("é😀", x)'
wait_for "$(printf 'cafe\xcc\x81 ok')"
first=$(row_of "日本語x")
want=$(frame_col $((first + 3)))  # the empty line: nothing on it can move the frame
for r in "$first" $((first + 1)) $((first + 2)); do
  [[ $(frame_col "$r") -eq $want ]] || fail "row $r: frame at $(frame_col "$r"), want $want"
done

keys F8
wait_for "\$ "
keys -l "printf '\\344\\270\\255\\346\\226\\207\\345\\255\\227 wide\\n'"
keys Enter
wait_for "中文字 wide"
out=$(row_of "中文字 wide")
[[ $(frame_col "$out") -eq $(frame_col $((out + 1))) ]] ||
  fail "terminal row $out: frame at $(frame_col "$out"), $(frame_col $((out + 1))) below it"
exit 0
