#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present.
# Runs apt-get directly as root, through sudo otherwise; says what to install when it can do neither.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config git
  libfmt-dev libtomlplusplus-dev nlohmann-json3-dev libutf8proc-dev libre2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux
)
# Node.js may come from elsewhere than Debian (with npm inside it): what counts is the commands.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
for arg in "$@"; do
  case "$arg" in
    --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
    # libvterm, vim, nano, neovim and ripgrep are only points of comparison for the benchmarks,
    # never part of the program; gopls and go are the language server those comparisons run.
    --bench) packages+=(libvterm-dev vim nano neovim ripgrep gopls golang-go) ;;
    # Building the Debian package (dpkg-shlibdeps reads the binary's libraries through file)
    # and checking it and the manual page.
    --package) packages+=(dpkg-dev file lintian groff-base man-db) ;;
    # Real debug adapters for the debugger's integration tests: debugpy for Python, and delve
    # with the Go toolchain that builds the program it debugs.
    --debuggers) packages+=(python3-debugpy delve golang-go) ;;
    # vttest checks the terminal windows' emulation in the end-to-end tests.
    --terminal) packages+=(vttest) ;;
    # A real language server for the code intelligence tests, and the go command it runs.
    --gopls) packages+=(gopls golang-go) ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  run=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  run=(sudo)
else
  echo "cannot install packages: not root and no password-less sudo." >&2
  echo "please run: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq || true
"${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
