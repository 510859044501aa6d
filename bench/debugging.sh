#!/usr/bin/env bash
# The debugger in the editor, measured from outside on a pseudo-terminal at 120x40 against the
# scripted adapter: steps (from the adapter's answer to the frame marking the new line), the
# Variables window over an array of 100,000 elements, and keys while the program writes 100 MB.
set -euo pipefail
build=${1:-build/bench}
probe="$build/debug_probe"
editor="$build/zarvo-golo"
[[ -x "$probe" ]] || { echo "no $probe"; exit 0; }
"$probe" "$editor" steps 200
"$probe" "$editor" array 100000
"$probe" "$editor" flood 100000000
