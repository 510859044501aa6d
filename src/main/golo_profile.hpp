#pragma once
// The Golo language layer's editor profile.

#include "profile/profile.hpp"

namespace zg::golo {

profile::Profile GoloProfile();

}  // namespace zg::golo
