#!/usr/bin/env bash
# Alt-X with a language server that answers the handshake and then ignores shutdown, exit,
# SIGTERM and its input closing: the time from the key to the last byte the editor writes,
# which is the terminal given back, measured from outside the process on a pseudo-terminal.
# Stopping the server still takes its bounded seconds afterwards, with the screen free.
set -euo pipefail
build=${1:-build/bench}
probe=$(realpath "$build/frame_probe")
editor=$(realpath "$build/zarvo-golo")
if ! command -v node >/dev/null; then
  echo "SKIP: node is needed for the stuck server"
  exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cat >"$dir/golo" <<'JS'
#!/usr/bin/env node
// Answers "initialize" and nothing else; outlives every polite request to end.
process.on("SIGTERM", () => {});
process.stdin.on("end", () => {});
setInterval(() => {}, 1000);
let pending = Buffer.alloc(0);
process.stdin.on("data", (chunk) => {
  pending = Buffer.concat([pending, chunk]);
  for (;;) {
    const end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const length = Number(/content-length:\s*(\d+)/i.exec(pending.subarray(0, end).toString())[1]);
    if (pending.length < end + 4 + length) return;
    const message = JSON.parse(pending.subarray(end + 4, end + 4 + length).toString());
    pending = pending.subarray(end + 4 + length);
    if (message.method === "initialize") {
      const body = JSON.stringify({ jsonrpc: "2.0", id: message.id, result: { capabilities: {} } });
      process.stdout.write(`Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`);
    }
  }
});
JS
chmod +x "$dir/golo"
printf 'module main\n' >"$dir/main.golo"

cd "$dir"
for run in 1 2 3 4 5; do
  PATH="$dir:$PATH" "$probe" --size 120x40 --runs 1 --marker "LSP: ready" \
    --step "Alt-X with a stuck server=\ex" -- "$editor" main.golo |
    sed -n '/Alt-X/{s/.*0\.000 ms.* 0 bytes$/Alt-X with a stuck server    nothing written within 5 s/;p}'
done
