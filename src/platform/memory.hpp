#pragma once
// How much memory the process can still take: what a program that is about to hold a large
// amount of data (a file opened for editing) asks before it commits to it.

#include <cstdint>

namespace zg {

// The bytes the process can still take: the least of what the system reports available, what
// the limit of its control group leaves (version 1 or 2) and what its address-space limit
// leaves. Each source that cannot be read counts as no limit.
std::uint64_t AvailableMemory();

}  // namespace zg
