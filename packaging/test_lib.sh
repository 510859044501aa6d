# Helpers for the install, manual page and package tests.
set -euo pipefail

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# require TOOL...: each tool must be there; a missing one fails the test rather than skip it.
require() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is missing: scripts/install-deps.sh --package installs it"
  done
}

# same NAME EXPECTED ACTUAL: the two texts are equal, else the difference is shown.
same() {
  [[ "$2" == "$3" ]] && return 0
  echo "--- $1: expected / actual" >&2
  diff <(echo "$2") <(echo "$3") >&2 || true
  fail "$1"
}
