// Theme files from arbitrary text: loading never crashes and always ends (inheritance is
// bounded, loops included), and a loaded theme answers every lookup with what it holds.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "theme/theme.hpp"

namespace {

// One user theme directory for the run. The input is saved both as its own theme, so that it
// can inherit itself, and as the user's zarvo-classic, the parent of most built-in themes.
struct UserDir {
  UserDir() {
    // Memory-backed when the system has it: every input is written out twice.
    char shm[] = "/dev/shm/zg-theme-fuzz-XXXXXX";
    char tmp[] = "/tmp/zg-theme-fuzz-XXXXXX";
    const char* made = ::mkdtemp(shm);
    if (made == nullptr) made = ::mkdtemp(tmp);
    if (made == nullptr) std::abort();
    path = made;
  }
  ~UserDir() {
    ::unlink(file("fuzz").c_str());
    ::unlink(file("zarvo-classic").c_str());
    ::rmdir(path.c_str());
  }
  std::string file(const std::string& name) const { return path + "/" + name + ".toml"; }
  std::string path;
};

void check(const zg::Result<zg::theme::Theme>& theme) {
  if (!theme) {
    if (theme.error().Message().empty()) std::abort();
    return;
  }
  if (theme->Styles().count("default") != 1) std::abort();
  for (const auto& [key, style] : theme->Styles()) {
    if (theme->Style(key) != style) std::abort();
    (void)theme->Style(key + ".deeper.still");
  }
  (void)theme->Style("window.frame.active");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static UserDir dir;
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"fuzz", "zarvo-classic"}) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << text;
  }
  check(zg::theme::Load("fuzz", dir.path));
  check(zg::theme::Load("cobalt", dir.path));
  return 0;
}
