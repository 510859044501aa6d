# The Debian package built from the build tree: named after its own version and architecture,
# its version taken from the packed program, its dependencies computed from the binary, exactly
# the binary, the manual page and the documents inside, and no error from lintian.
source "$(dirname "$0")/test_lib.sh"
build=$1
require cpack dpkg-deb dpkg-shlibdeps lintian

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$WORK/out" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.log")"
debs=("$WORK"/out/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "one package expected: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
same "file name" "zarvo-golo_${version}_$(dpkg --print-architecture).deb" "$(basename "$deb")"
same "package" "zarvo-golo" "$(field Package)"
# The program's own version line: a release's package version begins with its number, a
# development build's ends with the commit the line names.
line=$("$build/zarvo-golo" -version)
number=$(cut -d' ' -f3 <<<"$line")
commit=$(sed -n 's/^[^(]*(\([0-9a-f]\{7\}\)[,)].*/\1/p' <<<"$line")
if [[ $number == [0-9]* ]]; then
  [[ $version == "${number%%-*}"* ]] || fail "version $version for $line"
else
  [[ -n $commit && $version == *"+$commit" ]] || fail "version $version for $line"
fi
depends=$(field Depends)
[[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "dependencies not computed: $depends"
[[ $(field Description | wc -l) -gt 1 ]] || fail "no long description: $(field Description)"

same "packed files" "./usr/bin/zarvo-golo
./usr/share/doc/zarvo-golo/README.md
./usr/share/doc/zarvo-golo/changelog.gz
./usr/share/doc/zarvo-golo/copyright
./usr/share/man/man1/zarvo-golo.1.gz" "$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ print $6 }' | sort)"

lintian "$deb" >"$WORK/lintian" 2>&1 || true
cat "$WORK/lintian"
grep -q '^E: ' "$WORK/lintian" && fail "lintian reports errors"
exit 0
