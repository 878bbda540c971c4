#pragma once
// Building a scenario folder from GIS data.
#include "options.hpp"

namespace vq::prepare {

// Writes the scenario folder; prints what it did on standard output and
// warnings on standard error. Throws InputError / OutputError for input that
// is refused (nothing is left of the folder then).
void build_scenario(const BuildOptions &o);

} // namespace vq::prepare
