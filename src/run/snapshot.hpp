#pragma once
// Snapshots: water depth, x velocity, bed and bed change as numbered grid files.
#include <string>

#include "state/model_state.hpp"

namespace vq {

// Name of snapshot n of a kind ("output/eta007.mdt"); from n = 1000 on the
// number does not fit its three digits and reads "***".
std::string snapshot_name(const char *stem, int n);

// Masks D (depths below 0.1 m become 0) and u (zero where the depth is below
// 0.1 m) in place, then writes the four files of snapshot n.
void write_snapshot(ModelState &s, int n);

} // namespace vq
