#!/usr/bin/env python3
"""The language server's work for an editor: gopls behind `golo lsp` on a Go module, typing 50
characters at the end of main.go on a 120x40 pseudo-terminal, once with zarvo-golo and once with
neovim's built-in client (both start the same gopls through a wrapper that notes its pid). It
prints the CPU time gopls spent during the typing and in the ten seconds after, and the median
of several runs.

    bench/lsp_cpu.py EDITOR [LINES...]     (default: 5000 50000)

Needs gopls, go and nvim (scripts/install-deps.sh --bench installs them)."""
import os, pty, select, shutil, statistics, subprocess, sys, tempfile, time

TYPED = "x := 1 + 2 // typed by the benchmark, fifty chars"[:50]
RUNS = 3


def module(dir, lines):
    with open(os.path.join(dir, "go.mod"), "w") as f:
        f.write("module example.com/bench\n\ngo 1.19\n")
    with open(os.path.join(dir, "main.go"), "w") as f:
        f.write("package main\n\nimport \"fmt\"\n\n")
        n = 4
        i = 0
        while n < lines - 4:
            f.write(f"func f{i}(a int) int {{\n\tb := a * {i}\n\treturn b + 1\n}}\n\n")
            n += 5
            i += 1
        f.write("func main() {\n\tfmt.Println(f0(1))\n}\n")


def wrapper(dir):
    bin = os.path.join(dir, "bin")
    os.makedirs(bin, exist_ok=True)
    path = os.path.join(bin, "golo")
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\necho $$ > {dir}/gopls.pid\nexec gopls\n")
    os.chmod(path, 0o755)
    return bin


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime, stime, cutime, cstime: gopls's own threads and the go tools it ran and waited for.
    return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def run(argv, dir, ready, go_to_end, env):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(dir)
        os.execvpe(argv[0], argv, env)
    import fcntl, struct, termios
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 120, 0, 0))
    out = b""

    def pump(wait):
        nonlocal out
        r, _, _ = select.select([fd], [], [], wait)
        while r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                return
            r, _, _ = select.select([fd], [], [], 0)

    pidfile = os.path.join(dir, "gopls.pid")
    until = time.time() + 60
    while time.time() < until and not (os.path.exists(pidfile) and ready(out)):
        pump(0.1)
    if not os.path.exists(pidfile):
        raise SystemExit("gopls never started")
    gopls = int(open(pidfile).read())
    # Let gopls finish loading the module before measuring.
    settle = time.time() + 8
    while time.time() < settle:
        pump(0.1)
    os.write(fd, go_to_end)
    pump(0.5)
    before = cpu(gopls)
    for ch in TYPED:
        os.write(fd, ch.encode())
        pump(0.05)
    typed = cpu(gopls)
    after_until = time.time() + 10
    while time.time() < after_until:
        pump(0.1)
    after = cpu(gopls)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    try:
        os.kill(gopls, 9)
    except ProcessLookupError:
        pass
    os.remove(pidfile)
    return typed - before, after - typed


NVIM_INIT = """
vim.api.nvim_create_autocmd("FileType", { pattern = "go", callback = function()
  local client = vim.lsp.start_client({ name = "gopls", cmd = { "golo", "lsp" }, root_dir = vim.fn.getcwd() })
  vim.lsp.buf_attach_client(0, client)
end })
"""


def main():
    editor = os.path.abspath(sys.argv[1])
    sizes = [int(x) for x in sys.argv[2:]] or [5000, 50000]
    for tool in ("gopls", "go", "nvim"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing: scripts/install-deps.sh --bench")
    for lines in sizes:
        for name in ("zarvo-golo", "neovim"):
            during, later = [], []
            for _ in range(RUNS):
                with tempfile.TemporaryDirectory() as dir:
                    module(dir, lines)
                    env = dict(os.environ, PATH=wrapper(dir) + ":" + os.environ["PATH"], TERM="xterm-256color",
                               HOME=dir, XDG_CONFIG_HOME=os.path.join(dir, "config"), GOFLAGS="-mod=mod")
                    if name == "zarvo-golo":
                        # Ctrl-End and Enter: a new line after the last, as neovim's "Go".
                        d, l = run([editor, "main.go"], dir, lambda out: b"LSP: ready" in out, b"\x1b[1;5F\r", env)
                    else:
                        init = os.path.join(dir, "init.lua")
                        with open(init, "w") as f:
                            f.write(NVIM_INIT)
                        d, l = run(["nvim", "-n", "-u", init, "-i", "NONE", "main.go"], dir, lambda out: len(out) > 0,
                                   b"Go", env)
                    during.append(d)
                    later.append(l)
            print(f"{lines} lines, {name}: gopls CPU while typing {statistics.median(during):.2f} s, "
                  f"in the 10 s after {statistics.median(later):.2f} s (medians of {RUNS})")


main()
