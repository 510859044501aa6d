// Writes the list of keys from the program's own command table, so that the manual page can
// never list other keys than the program has:
//
//   manual_keys TEMPLATE PAGE   the page: the template with its line "@KEYS@" replaced by the
//                               list in roff
//   manual_keys --list          the list as text, one key a line: the key, a tab, what it does

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/commands.hpp"

namespace {

// Text as roff shows it: a backslash and a minus escaped, the ellipsis as three spaced dots.
std::string roff(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("…")) {
      out += ".\\|.\\|.";
      i += std::string_view("…").size() - 1;
    } else if (text[i] == '\\') {
      out += "\\e";
    } else if (text[i] == '-') {
      out += "\\-";
    } else {
      out += text[i];
    }
  }
  // A line that starts with a dot or a quote would be read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string keysInRoff() {
  std::string out;
  for (const auto& group : zg::app::AllKeys()) {
    out += ".PP\n" + roff(group.heading) + "\n";
    for (const auto& k : group.keys) out += ".TP\n.B " + roff(k.keys) + "\n" + roff(k.help) + ".\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view first = argc > 1 ? argv[1] : "";
  if (argc == 2 && first == "--list") {
    for (const auto& group : zg::app::AllKeys()) {
      for (const auto& k : group.keys) std::cout << k.keys << '\t' << k.help << '\n';
    }
    return 0;
  }
  if (argc != 3) {
    std::cerr << "usage: manual_keys TEMPLATE PAGE | --list\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "manual_keys: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream page;
  bool placed = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "@KEYS@") {
      page << keysInRoff();
      placed = true;
    } else {
      page << line << '\n';
    }
  }
  if (!placed) {
    std::cerr << "manual_keys: " << argv[1] << " has no line @KEYS@\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << page.str();
  out.close();
  if (!out) {
    std::cerr << "manual_keys: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
