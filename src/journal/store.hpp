#pragma once
// Finding the journals left behind: those in the journal folder that no running editor holds
// (their writer ended without saving or giving up the text: killed, crashed, the machine went
// down). Each one found is claimed for the caller, so another editor does not offer it too.

#include <functional>
#include <string>
#include <vector>

#include "journal/format.hpp"
#include "journal/journal_file.hpp"

namespace zg::journal {

struct Orphan {
  journal::Claim Claim;
  journal::Contents Contents;
  std::string Text;  // what it keeps (Replay)
};

// The orphaned journals in dir whose header satisfies wanted, oldest first. With a path, only
// the journals of that file (canonical; "" for untitled texts) are read. Journals that cannot
// be read are passed over and left where they are.
std::vector<Orphan> FindOrphans(const std::string& dir, const std::function<bool(const Header&)>& wanted);
std::vector<Orphan> FindOrphansOf(const std::string& dir, const std::string& path);

}  // namespace zg::journal
