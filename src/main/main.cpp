// The executable's entry: parse the command line, build the profile, then print a report and
// exit or run the editor until the user quits.

#include <cstdio>
#include <string>
#include <vector>

#include "gololang/colourer.hpp"
#include "main/startup.hpp"

int main(int argc, char** argv) {
  zg::gololang::Register();
  std::vector<std::string> args(argv + 1, argv + argc);
  return zg::startup::Main(args, stdout, stderr);
}
