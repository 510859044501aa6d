# An install of the build tree into a temporary DESTDIR, under a prefix of its own: exactly the
# binary, the manual page and the documents land there, the installed binary runs, and man finds
# its page.
source "$(dirname "$0")/test_lib.sh"
build=$1
require cmake man

DESTDIR="$WORK/root" cmake --install "$build" --prefix /opt/zg >/dev/null
same "installed files" "opt/zg/bin/zarvo-golo
opt/zg/share/doc/zarvo-golo/LICENSE
opt/zg/share/doc/zarvo-golo/README.md
opt/zg/share/man/man1/zarvo-golo.1" "$(cd "$WORK/root" && find . ! -type d | sed 's|^\./||' | sort)"

prefix=$WORK/root/opt/zg
version=$("$prefix/bin/zarvo-golo" -version)
[[ $version == "Zarvo Golo "* ]] || fail "the installed binary's version: $version"
same "the page man finds" "$prefix/share/man/man1/zarvo-golo.1" \
  "$(MANPATH="$prefix/share/man" man -w zarvo-golo)"
MANPATH="$prefix/share/man" man zarvo-golo 2>&1 | grep -q "zarvo-golo - full-screen text-mode IDE" ||
  fail "man zarvo-golo does not show the page"
