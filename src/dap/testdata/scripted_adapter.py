#!/usr/bin/env python3
"""A scripted debug adapter for the tests: speaks the protocol over standard input and output
with a pretend program, or misbehaves in the way its first argument names.

The pretend program is the lines 1..LINES of the launched "program" (or, with the launch argument
"referenced", of a source known by reference only); x is the current line's number; line 3 calls
a helper at lines 10..12. Every request it gets is logged, one command per
line, to the file named by the environment variable SCRIPTED_LOG when that is set; the
monotonic clock's time of each answer to stackTrace, in nanoseconds, to the file named by
SCRIPTED_TIMES.

Modes: normal, crash (exits after initialize), garbage (sends bytes that are no message after
initialize), silent (answers nothing), deep (sends an event nested far too deep), flood (writes
FLOOD_BYTES of output, then stops), stubborn (ignores disconnect and SIGTERM).
"""
import json
import os
import signal
import sys
import time

MODE = sys.argv[1] if len(sys.argv) > 1 else "normal"
LINES = int(os.environ.get("SCRIPTED_LINES", "8"))
LOG = os.environ.get("SCRIPTED_LOG")
TIMES = os.environ.get("SCRIPTED_TIMES")
out = sys.stdout.buffer
inp = sys.stdin.buffer
seq = 0


def log(text):
    if LOG:
        with open(LOG, "a") as f:
            f.write(text + "\n")


def send(message):
    global seq
    seq += 1
    message["seq"] = seq
    body = json.dumps(message).encode()
    out.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    out.flush()


def respond(request, body=None, success=True, message=None):
    m = {"type": "response", "request_seq": request["seq"], "command": request["command"], "success": success}
    if body is not None:
        m["body"] = body
    if message is not None:
        m["message"] = message
    send(m)


def event(name, body=None):
    m = {"type": "event", "event": name}
    if body is not None:
        m["body"] = body
    send(m)


def read():
    length = None
    while True:
        line = inp.readline()
        if not line:
            return None
        line = line.strip()
        if not line:
            break
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    return json.loads(inp.read(length))


CAPABILITIES = {
    "supportsConfigurationDoneRequest": True,
    "supportsFunctionBreakpoints": True,
    "supportsConditionalBreakpoints": True,
    "supportsHitConditionalBreakpoints": True,
    "supportsLogPoints": True,
    "supportsSetVariable": True,
    "supportsTerminateRequest": True,
    "supportsRestartRequest": True,
    "supportsCancelRequest": True,
    "exceptionBreakpointFilters": [
        {"filter": "raised", "label": "Raised Exceptions", "default": False},
        {"filter": "uncaught", "label": "Uncaught Exceptions", "default": True},
    ],
}


class Program:
    def __init__(self):
        self.line = 1
        self.stack = []  # lines to return to
        self.breakpoints = {}  # line -> (condition, hit condition, log message)
        self.hits = {}
        self.x_override = None
        self.array = int(os.environ.get("SCRIPTED_ARRAY", "100000"))
        self.program = "prog.txt"
        self.referenced = False  # the program's source is known by reference only

    def x(self):
        return self.x_override if self.x_override is not None else self.line

    def source(self):
        if self.referenced:
            return {"name": "generated", "sourceReference": 7}
        return {"name": os.path.basename(self.program), "path": self.program}

    def frames(self):
        frames = [{"id": 1, "name": "helper" if self.stack else "main", "line": self.line, "column": 1,
                   "source": self.source()}]
        for i, back in enumerate(reversed(self.stack)):
            frames.append({"id": 2 + i, "name": "main", "line": back, "column": 1, "source": self.source()})
        return frames

    def stops_here(self):
        if self.line not in self.breakpoints:
            return False
        condition, hit, message = self.breakpoints[self.line]
        if condition:
            want = int(condition.split("==")[1])
            if self.x() != want:
                return False
        self.hits[self.line] = self.hits.get(self.line, 0) + 1
        if hit and self.hits[self.line] != int(hit):
            return False
        if message:
            event("output", {"category": "console", "output": message + "\n"})
            return False
        return True

    def advance(self):
        """One line on; False when the program has ended."""
        if self.line == 3 and not self.stack:
            self.stack.append(4)
            self.line = 10
        elif self.stack and self.line == 12:
            self.line = self.stack.pop()
        elif not self.stack and self.line >= LINES:
            return False
        else:
            self.line += 1
        return True


def main():
    if MODE == "stubborn":
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    program = Program()
    configured = False
    launch_request = None
    while True:
        request = read()
        if request is None:
            return
        if request.get("type") != "request":
            log("response " + request.get("command", ""))
            continue
        command = request["command"]
        args = request.get("arguments") or {}
        log(command)
        if MODE == "silent" or (MODE == "stubborn" and command in ("disconnect", "terminate")):
            continue
        if command == "initialize":
            log("args " + json.dumps(args, sort_keys=True))
            log("leader " + ("yes" if os.getsid(0) == os.getpid() else "no"))
            respond(request, CAPABILITIES)
            if MODE == "crash":
                sys.exit(3)
            if MODE == "garbage":
                out.write(b"Content-Length: 5\r\n\r\nhello")
                out.flush()
            if MODE == "deep":
                body = b'{"type":"event","event":"x","body":' + b"[" * 10000 + b"]" * 10000 + b"}"
                out.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
                out.flush()
        elif command == "launch":
            launch_request = request
            program.program = args.get("program", program.program)
            program.referenced = bool(args.get("referenced"))
            if args.get("console") == "integratedTerminal":
                send({"type": "request", "command": "runInTerminal",
                      "arguments": {"kind": "integrated", "title": "prog", "cwd": args.get("terminalCwd", "/tmp"),
                                    "args": args.get("terminalArgs", ["prog", "--flag"]),
                                    "env": {"A": "1", "B": None}}})
            event("initialized")
        elif command == "setBreakpoints":
            answers = []
            program.breakpoints = {}
            for b in args.get("breakpoints", []):
                line = b["line"]
                if 1 <= line <= LINES or 10 <= line <= 12:
                    program.breakpoints[line] = (b.get("condition"), b.get("hitCondition"), b.get("logMessage"))
                    answers.append({"id": line * 10, "verified": True, "line": line})
                else:
                    answers.append({"id": line * 10, "verified": False, "message": "no code on this line"})
            log("breakpoints " + ",".join(str(b["line"]) for b in args.get("breakpoints", [])))
            respond(request, {"breakpoints": answers})
        elif command == "setFunctionBreakpoints":
            respond(request, {"breakpoints": [{"verified": False} for _ in args.get("breakpoints", [])]})
        elif command == "setExceptionBreakpoints":
            log("filters " + ",".join(args.get("filters", [])))
            respond(request)
        elif command == "configurationDone":
            respond(request)
            configured = True
            respond(launch_request)
            event("thread", {"reason": "started", "threadId": 1})
            if MODE == "flood":
                size = int(os.environ.get("FLOOD_BYTES", "1000000"))
                chunk = ("y" * 99 + "\n") * 10
                sent = 0
                while sent < size:
                    event("output", {"category": "stdout", "output": chunk})
                    sent += len(chunk)
                event("output", {"category": "stdout", "output": "the end\n"})
                event("stopped", {"reason": "pause", "threadId": 1, "allThreadsStopped": True})
                continue
            if args.get("stopOnEntry") or (launch_request["arguments"] or {}).get("stopOnEntry"):
                event("stopped", {"reason": "entry", "threadId": 1})
            else:
                run(program)
        elif command == "threads":
            respond(request, {"threads": [{"id": 1, "name": "MainThread"}]})
        elif command == "stackTrace":
            frames = program.frames()
            start, levels = args.get("startFrame", 0), args.get("levels", 0) or len(frames)
            sent = time.monotonic_ns()
            respond(request, {"stackFrames": frames[start:start + levels], "totalFrames": len(frames)})
            if TIMES:
                with open(TIMES, "a") as f:
                    f.write("%d\n" % sent)
        elif command == "scopes":
            respond(request, {"scopes": [
                {"name": "Locals", "variablesReference": 100, "expensive": False},
                {"name": "Globals", "variablesReference": 200, "expensive": True}]})
        elif command == "variables":
            log("variables %d %s %s %s" % (args["variablesReference"], args.get("filter"), args.get("start"), args.get("count")))
            respond(request, {"variables": variables(program, args)})
        elif command == "evaluate":
            expression = args["expression"]
            if expression == "slow":
                continue
            if expression == "x":
                respond(request, {"result": str(program.x()), "variablesReference": 0})
            elif expression == "x*2":
                respond(request, {"result": str(program.x() * 2), "variablesReference": 0})
            else:
                respond(request, success=False, message="name '%s' is not defined" % expression)
        elif command == "setVariable":
            if args["name"] == "x":
                program.x_override = int(args["value"])
                respond(request, {"value": args["value"]})
            else:
                respond(request, success=False, message="cannot set " + args["name"])
        elif command == "source":
            if args.get("sourceReference") == 7:
                respond(request, {"content": "".join("generated %d\n" % i for i in range(1, 13))})
            else:
                respond(request, success=False, message="no such source")
        elif command == "cancel":
            respond(request)
        elif command in ("continue", "next", "stepIn", "stepOut"):
            respond(request, {"allThreadsContinued": True} if command == "continue" else None)
            step(program, command)
        elif command == "pause":
            respond(request)
            event("stopped", {"reason": "pause", "threadId": 1})
        elif command == "terminate":
            respond(request)
            event("terminated")
        elif command == "disconnect":
            respond(request)
            return
        else:
            respond(request, success=False, message="unknown command " + command)


def variables(program, args):
    ref = args["variablesReference"]
    if ref == 100:
        return [{"name": "x", "value": str(program.x()), "type": "int", "variablesReference": 0},
                {"name": "arr", "value": "array(%d)" % program.array, "variablesReference": 300,
                 "indexedVariables": program.array},
                {"name": "obj", "value": "{...}", "variablesReference": 400}]
    if ref == 200:
        return [{"name": "G", "value": "1", "variablesReference": 0}]
    if ref == 300:
        if args.get("filter") == "named":
            return [{"name": "len", "value": str(program.array), "variablesReference": 0}]
        start, count = args.get("start", 0), args.get("count", program.array)
        return [{"name": "[%d]" % i, "value": str(i * 2), "variablesReference": 0}
                for i in range(start, min(start + count, program.array))]
    if ref == 400:
        return [{"name": "a", "value": "1", "variablesReference": 0},
                {"name": "inner", "value": "{...}", "variablesReference": 401}]
    if ref == 401:
        return [{"name": "deep", "value": str(program.line), "variablesReference": 0}]
    return []


def run(program):
    """Runs until a breakpoint or the end."""
    while True:
        event("output", {"category": "stdout", "output": "line %d\n" % program.line})
        if not program.advance():
            event("exited", {"exitCode": 0})
            event("terminated")
            return
        if program.stops_here():
            event("stopped", {"reason": "breakpoint", "threadId": 1, "hitBreakpointIds": [program.line * 10]})
            return


def step(program, command):
    if command == "continue":
        return run(program)
    depth = len(program.stack)
    while True:
        if not program.advance():
            event("exited", {"exitCode": 0})
            event("terminated")
            return
        if command == "stepIn" or command == "next" and len(program.stack) <= depth or \
                command == "stepOut" and len(program.stack) < depth:
            break
    event("stopped", {"reason": "step", "threadId": 1})


if __name__ == "__main__":
    main()
