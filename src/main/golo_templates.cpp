/*
 * Holds the starting texts of a project's settings, snippets, tools, agents and debug files, all
 * of them TOML. The profile copies them, and the slots in them are filled when a project's files
 * are created. Each text starts right after the opening parenthesis, so a file begins with its
 * first comment and not with a blank line. The header has to be included here: a const at
 * namespace scope is private to its source file unless an extern declaration came first.
 */
#include "main/golo_templates.hpp"

namespace zg::golo {

// The %q slots stand without quotes because filling them supplies the quotes TOML needs: the theme
// cobalt gives theme = "cobalt". The slots are filled in order, so the theme line has to stay
// ahead of the delay line. The settings test looks for the line "format_on_save = false" exactly
// as it is written here, so a change of its spacing or value must be made there too.
const std::string_view settingsTemplate = R"TEMPLATE(# Project settings for Zarvo Golo.
#
# This file applies to everyone who opens this project. Delete it and the editor
# returns to its defaults.
#
# `zarvo-golo -list-themes` lists the themes; the -theme option given on the
# command line overrides the theme chosen here.

[editor]
theme = %q

# A project that has a settings file wants autosave: modified files are written
# a moment after you stop typing. Set it to false and save this file, and autosave
# stops at once.
autosave = true

# How long after the last edit autosave writes. Any duration text is accepted,
# such as "500ms", "2s" or "1m".
autosave_delay = %q

# Set to true, and starting the editor here without naming files reopens the
# windows open at the last exit: the same files, where they were on the screen,
# with their cursors and scroll positions.
restore_desktop = false

# Have the language server format a file each time you save it (File > Save and
# F2; autosave writes files as they are). A server that is slow or fails never
# holds up the save: after a second the file is saved as it is, and the status
# line says so.
format_on_save = false
)TEMPLATE";

// The named delimiter TEMPLATE matters here: the Image snippet's body has a parenthesis followed
// by a double quote, which would end a raw string with a bare delimiter. Both slots lie in TOML
// comments, so what fills them must not contain a line break. TOML drops the newline right after
// the opening triple quotes but keeps the one before the closing quotes, so the "closure" body is
// its one line and a final newline. A body that itself holds three single quotes in a row cannot
// be written this way.
const std::string_view snippetsTemplate = R"TEMPLATE(# Project snippets for Zarvo Golo.
#
# Each [[snippet]] is one line of the Snippets menu. Snippets that share a
# `group` form a submenu of that name; a snippet with no group goes into %s.
# A snippet is inserted at the cursor, and every later line of it is indented
# to match the cursor's line.
#
# `languages` restricts a snippet to files of the listed languages: bash,
# dockerfile, golo, html, javascript, markdown, toml, xml, yaml. Without it the
# snippet is offered everywhere.
#
# Bodies below are indented with two spaces. Golo bodies are written as TOML
# literal strings (triple single quotes), so backslashes reach the snippet
# unchanged.
#
# Your own snippets, offered in every project, go in %s

[[snippet]]
name = "module"
group = "Golo"
languages = ["golo"]
body = '''
module hello.World

import java.util
'''

[[snippet]]
name = "main"
group = "Golo"
languages = ["golo"]
body = '''
function main = |args| {
  println("Hello, world!")
}
'''

[[snippet]]
name = "function"
group = "Golo"
languages = ["golo"]
body = '''
function name = |a, b| {
  return a + b
}
'''

[[snippet]]
name = "closure"
group = "Golo"
languages = ["golo"]
body = '''
let f = |x| -> x * 2
'''

[[snippet]]
name = "struct"
group = "Golo"
languages = ["golo"]
body = '''
struct Point = { x, y }
'''

[[snippet]]
name = "union"
group = "Golo"
languages = ["golo"]
body = '''
union Shape = {
  Circle = { radius }
  Square = { side }
}
'''

[[snippet]]
name = "augment"
group = "Golo"
languages = ["golo"]
body = '''
augment java.lang.String {
  function shout = |this| -> this: toUpperCase() + "!"
}
'''

[[snippet]]
name = "match"
group = "Golo"
languages = ["golo"]
body = '''
let label = match {
  when n < 0 then "negative"
  when n == 0 then "zero"
  otherwise "positive"
}
'''

[[snippet]]
name = "foreach"
group = "Golo"
languages = ["golo"]
body = '''
foreach item in items {
  println(item)
}
'''

[[snippet]]
name = "for"
group = "Golo"
languages = ["golo"]
body = '''
for (var i = 0, i < 10, i = i + 1) {
  println(i)
}
'''

[[snippet]]
name = "try"
group = "Golo"
languages = ["golo"]
body = '''
try {
  risky()
} catch (e) {
  println("failed: " + e: getMessage())
} finally {
  println("done")
}
'''

[[snippet]]
name = "comprehension"
group = "Golo"
languages = ["golo"]
body = '''
let squares = list[x * x foreach x in range(0, 10) when x % 2 == 0]
'''

[[snippet]]
name = "Hello"
group = "General"
body = "Hello!!!"

[[snippet]]
name = "Image"
group = "Markdown"
languages = ["markdown"]
body = "![description](path/to/image.png)"
)TEMPLATE";

// The double braces are part of the file's own syntax and have to reach it unchanged. In "Test
// one", typing "my test.golo" passes one argument, spaces included; in "Build native", typing "-a
// -b" for the options passes two, because that label ends in three dots. Tools without an output
// line show a popup, so the debugger and the shell, which the user talks to, ask for a terminal.
// Echo is the one entry that names a menu, and so it shows how a tool is put outside the Golo
// menu.
const std::string_view toolsTemplate = R"TEMPLATE(# Project tools for Zarvo Golo.
#
# Each [[tool]] is one line of the Golo menu, in the order of this file. A
# letter between tildes in `name` is the line's hot key.
#
# `command` goes to "sh -c". `menu` names another menu for the tool; such
# menus are created on the menu bar in order of first appearance.
#
# {{label}} in a command asks for a value before the tool runs and passes it
# as one quoted argument; {{label...}} passes what you type unquoted, so it can
# hold several arguments. Placeholders use double braces because single braces
# occur in ordinary shell commands.
#
# `output` says where the output goes:
#   "popup"    a dialog that shows the output when the tool is done (the default)
#   "terminal" a terminal window, for tools you talk to
#   "editor"   a new editor window holding the output
#
# Commands run in the directory the editor was started in.

[[tool]]
name = "~R~un"
command = "golo golo --files {{script, e.g. main.golo}}"

[[tool]]
name = "~T~est"
command = "golo test"

[[tool]]
name = "Test ~o~ne"
command = "golo test {{test file}}"

[[tool]]
name = "~D~ebug"
command = "golo debug {{script, e.g. main.golo}}"
output = "terminal"

[[tool]]
name = "R~E~PL"
command = "golo shell"
output = "terminal"

[[tool]]
name = "~N~ew script"
command = "golo new {{name}}"
output = "editor"

[[tool]]
name = "Build ~n~ative"
command = "gogolo build {{script, e.g. main.golo}} {{options...}}"

[[tool]]
name = "Build ~w~asm"
command = "wagolo build {{script, e.g. main.golo}}"

[[tool]]
name = "~E~cho"
menu = "Tools"
command = "echo {{text}}"
output = "terminal"
)TEMPLATE";

// The slots are numbered because the second appears in the text before the first; the numbers, not
// the places, tie them to their values. The first slot lies inside a quoted argument, and the
// second in a comment. The value in env is the string "false" and not a TOML boolean, since
// environment variables are text. The second agent is commented out and serves only as a pattern
// to copy.
const std::string_view agentsTemplate = R"TEMPLATE(# Coding agents for Zarvo Golo.
#
# Each [[agent]] is one line of the Agent menu (Alt-A). Its keys:
#   name     the line's text, unique
#   command  the program to run; a bare name is looked up on PATH
#   args     its arguments, passed one by one without a shell
#   env      extra environment variables for the agent
#   cwd      its working directory (default: the project directory)
# Unknown keys are refused.
#
# The same file may also live in %[2]s
# That file is read first; on equal names the project's agent wins.

[[agent]]
name = "Local agent"
command = "docker"
args = ["agent", "serve", "acp", "%[1]s/agent.yaml"]
env = { TELEMETRY_ENABLED = "false" }

# [[agent]]
# name = "Another agent"
# command = "my-agent"
# args = ["--acp"]
# cwd = "."

# In an agent window:
#   Enter      send the prompt          Alt-Enter  new line in the prompt
#   /          the agent's commands     @          mention a project file
#   Esc        cancel the running turn  Tab        between prompt and conversation
)TEMPLATE";

// The active entry names no adapter, so it runs the profile's default, the same one the slot shows
// in the comment. {address} is no slot: it stays in the file for the editor to replace when an
// adapter dials in. In TOML, [configuration.arguments] belongs to the latest [[configuration]]
// above it and takes every key that follows, so name, request and adapter must come before it. The
// Python and Go examples have to stay commented out, because the test expects exactly one
// configuration.
const std::string_view debugTemplate = R"TEMPLATE(# Debugging for Zarvo Golo.
#
# Each [[configuration]] is one way to start the debugger; the Run menu lists
# them by name. Its keys:
#   name       the configuration's name, unique
#   adapter    the debug adapter to run: its command and arguments, passed one
#              by one without a shell (default: %[1]s)
#   request    "launch" starts the program, "attach" joins one already running
#              (default: "launch")
#   arguments  a table handed to the adapter as it stands: the program, its
#              arguments, working directory, environment… under the names the
#              adapter documents
# Unknown keys are refused.
#
# The adapter speaks over its standard input and output. One that dials in to
# its client instead gets, in place of {address} in its arguments, a loopback
# address the editor waits on.
#
# Breakpoints are set in the editor (Run menu) and sent to the adapter when the
# session starts and whenever their file is saved.

[[configuration]]
name = "Debug main.golo"
request = "launch"

[configuration.arguments]
program = "main.golo"
stopOnEntry = false

# [[configuration]]
# name = "Python: main.py"
# adapter = ["python3", "-m", "debugpy.adapter"]
# [configuration.arguments]
# program = "main.py"
# cwd = "."
# justMyCode = true

# [[configuration]]
# name = "Go: this package"
# adapter = ["dlv", "dap", "--client-addr={address}"]
# [configuration.arguments]
# mode = "debug"
# program = "."
)TEMPLATE";

}  // namespace zg::golo
