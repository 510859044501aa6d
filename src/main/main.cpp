// The executable's entry: parse the command line, build the profile, then print a report and
// exit or run the editor until the user quits.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/app.hpp"
#include "main/golo_profile.hpp"
#include "main/options.hpp"
#include "main/startup.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return zg::startup::Main(args, stdout, stderr);
}
