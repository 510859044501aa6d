# The manual page renders without a warning, its OPTIONS section has one entry for each
# option the usage prints, tagged as the usage tags it and opening with the usage's help text,
# and its KEYS section lists every key of the program's command table, in its order.
source "$(dirname "$0")/test_lib.sh"
bin=$1
page=$2
keys=$3
require groff man

same "groff -ww warnings" "" "$(groff -ww -z -man "$page" 2>&1)"
LC_ALL=C MANWIDTH=1000 man --warnings -l "$page" >"$WORK/page" 2>"$WORK/warnings"
same "man warnings" "" "$(cat "$WORK/warnings")"

# "tag<TAB>text" per option. The usage prints "  -name [value]" and then "    <TAB>help"; the
# page, one line per paragraph at this width, prints each tag indented by 7 and its text by 14
# (or after the tag on the same line when the tag is short).
"$bin" -help 2>"$WORK/usage" || fail "-help status $?"
awk '/^  -/ { tag = substr($0, 3); next }
     /^    \t/ && tag != "" { sub(/^    \t/, ""); print tag "\t" $0; tag = "" }' \
  "$WORK/usage" | sort >"$WORK/usage.tsv"
awk '/^[A-Z]/ { inside = ($0 == "OPTIONS"); next }
     !inside { next }
     /^       -/ { tag = substr($0, 8)
                  if (match(tag, /  +/)) { print substr(tag, 1, RSTART - 1) "\t" substr(tag, RSTART + RLENGTH); tag = "" }
                  next }
     /^              / && tag != "" { sub(/^ +/, ""); print tag "\t" $0; tag = "" }' \
  "$WORK/page" | grep -v '^-h, -help	' | sort >"$WORK/page.tsv" || true

[[ -s "$WORK/usage.tsv" ]] || fail "no options read from the usage: $(cat "$WORK/usage")"
same "option tags (usage / page)" "$(cut -f1 "$WORK/usage.tsv")" "$(cut -f1 "$WORK/page.tsv")"
while IFS=$'\t' read -r tag help; do
  text=$(awk -F'\t' -v tag="$tag" '$1 == tag { print $2 }' "$WORK/page.tsv")
  [[ $text == "$help."* ]] || fail "the page's $tag says: $text; the usage says: $help"
done <"$WORK/usage.tsv"

# "key<TAB>text" per key. A tag of up to six characters has its text on the same line from
# column 14, a longer one on the next line; the paragraphs between hold blanks early on.
"$keys" --list | sed 's/…/.../g; s/$/./' >"$WORK/keys.tsv"
awk '/^[A-Z]/ { inside = ($0 == "KEYS"); next }
     !inside || /^ *$/ { next }
     tag != "" { sub(/^ +/, ""); print tag "\t" $0; tag = ""; next }
     /^       [^ ]/ { rest = substr($0, 8); short = substr($0, 8, 6); sub(/ +$/, "", short)
                      if (rest !~ / /) tag = rest
                      else if (substr($0, 14, 1) == " " && short !~ / /) print short "\t" substr($0, 15) }' \
  "$WORK/page" >"$WORK/page-keys.tsv"
[[ -s "$WORK/keys.tsv" ]] || fail "no keys from $keys --list"
same "keys (command table / page)" "$(cat "$WORK/keys.tsv")" "$(cat "$WORK/page-keys.tsv")"
