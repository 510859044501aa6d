#pragma once
// The language server peer of the integration tests (golo_lsp_server.js, built on the reference
// protocol library), installed the way the editor finds a server: an executable called golo on
// PATH that the editor runs as "golo lsp".

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/test_support.hpp"

namespace zg::testing {

class GoloOnPath {
 public:
  // Why the peer cannot run here, or empty when it can.
  static std::string Missing() {
    if (!LookPath("node")) return "node is not installed: the language server peer cannot run";
    if (!IsDirectory(peers() + "/node_modules/vscode-languageserver")) {
      return "the language server peer's packages are missing: run scripts/install-test-deps.sh";
    }
    return {};
  }

  GoloOnPath() : tmp_("golo-peer"), dir_(CanonicalPath(tmp_.Path())) {
    (void)MakeDirs(dir_ + "/bin");
    (void)MakeDirs(dir_ + "/project");
    std::string golo = dir_ + "/bin/golo";
    std::ofstream(golo) << "#!/bin/sh\nexec node '" << peers() << "/golo_lsp_server.js' \"$@\"\n";
    ::chmod(golo.c_str(), 0755);
    oldPath_ = GetEnv("PATH");
    ::setenv("PATH", (dir_ + "/bin:" + oldPath_).c_str(), 1);
  }
  ~GoloOnPath() { ::setenv("PATH", oldPath_.c_str(), 1); }

  // The canonical temporary directory: bin/golo and an empty project/ below it.
  const std::string& Dir() const { return dir_; }
  std::string Project() const { return dir_ + "/project"; }

 private:
  static std::string peers() {
    std::string dir = GetEnv("ZG_INTEGRATION_DIR");
    return dir.empty() ? DirName(__FILE__) : dir;
  }
  TempDir tmp_;
  std::string dir_;
  std::string oldPath_;
};

}  // namespace zg::testing
