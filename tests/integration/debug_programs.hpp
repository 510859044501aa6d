#pragma once
// The programs the debugger is tried on against real adapters: a small Python program under
// debugpy and a small Go program under delve, alike line for line, with the lines the tests
// stop at and whether the adapter can run here.

#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/json.hpp"
#include "platform/process.hpp"

namespace zg::integration {

// Lines count from 0 here, as the session's do.
struct DebugProgram {
  std::string name;
  std::string file, text;
  std::vector<std::string> adapter;
  Json arguments;
  int first;      // a plain line in main
  int loopBody;   // inside the loop over i
  int call;       // the line calling helper
  int inHelper;   // where stepping into helper stops
  std::string missing;  // why the adapter cannot run, empty when it can
};

inline const char* pythonText = R"(def helper(n):
    total = n * 2
    return total


def main():
    items = list(range(5))
    x = 1
    for i in range(3):
        x = x + i
    y = helper(x)
    print("result", y, len(items))
    return y


main()
)";

inline const char* goText = R"(package main

import "fmt"

func helper(n int) int {
	total := n * 2
	return total
}

func main() {
	items := []int{1, 2, 3}
	x := 1
	for i := 0; i < 3; i++ {
		x = x + i
	}
	y := helper(x)
	fmt.Println("result", y, len(items))
}
)";

inline DebugProgram Debugpy(const std::string& dir) {
  DebugProgram p{"debugpy", dir + "/main.py", pythonText, {"/usr/bin/python3", "-m", "debugpy.adapter"},
            {{"program", dir + "/main.py"}, {"cwd", dir}, {"console", "internalConsole"}, {"justMyCode", true},
             {"python", "/usr/bin/python3"}},
            7, 9, 10, 1, ""};
  Command check;
  check.Program = "/usr/bin/python3";
  check.Args = {"-c", "import debugpy"};
  auto checked = Process::Start(check);
  if (!checked || !checked->Wait() || !checked->Wait()->Success()) p.missing = "python3-debugpy is not installed";
  return p;
}

inline DebugProgram Delve(const std::string& dir) {
  DebugProgram p{"delve", dir + "/main.go", goText, {"dlv", "dap", "--client-addr={address}"},
            {{"mode", "debug"}, {"program", dir}, {"cwd", dir}, {"outputMode", "remote"}},
            11, 13, 15, 4, ""};
  if (!LookPath("dlv") || !LookPath("go")) p.missing = "delve or the Go toolchain is not installed";
  return p;
}

}  // namespace zg::integration
