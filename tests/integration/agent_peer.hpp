#pragma once
// The agent peer of the integration tests (golo_agent.js, built on the official Agent Client
// Protocol SDK), run with node.

#include <string>

#include "platform/files.hpp"
#include "platform/process.hpp"

namespace zg::testing {

// The folder of the peers and their packages.
inline std::string PeersDir() {
  std::string dir = GetEnv("ZG_INTEGRATION_DIR");
  return dir.empty() ? DirName(__FILE__) : dir;
}

inline std::string AgentPeer() { return PeersDir() + "/golo_agent.js"; }

// Under CI a missing peer is a failure, not a skip.
inline bool PeersRequired() { return GetEnv("CI") == "true"; }

// Why the agent peer cannot run here, or empty when it can.
inline std::string AgentPeerMissing() {
  if (!LookPath("node")) return "node is not installed: the agent peer cannot run";
  if (!IsDirectory(PeersDir() + "/node_modules/@agentclientprotocol/sdk")) {
    return "the agent peer's packages are missing: run scripts/install-test-deps.sh";
  }
  return {};
}

}  // namespace zg::testing
