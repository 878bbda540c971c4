#pragma once
// The input of a run: control file, echo, grid files and processed bathymetry.
#include <functional>
#include <string>
#include <string_view>

#include "state/model_state.hpp"

namespace vq {

inline constexpr const char *processed_bathymetry_name = "depth.mdt";

// Reads everything in the working directory; throws InputError / OutputError.
// `before_writing`, when given, sees the state once the control file is read
// and before the first file is written (to check the files the run names).
void read_run_input(ModelState &s, const std::function<void(const ModelState &)> &before_writing = {});

// The grid-file steps, in the order read_run_input runs them.
void read_bathymetry(ModelState &s); // header, blocks, sign, initial D
// The same from the text of a bathymetry file that `file` names in messages.
void parse_bathymetry(ModelState &s, const std::string &file, std::string_view text);
void write_processed_bathymetry(const ModelState &s);
void set_roughness_and_occupancy(ModelState &s);
void set_sediment_grids(ModelState &s);
// Rejects sediment values that would make the grain parameters non-finite.
void check_sediment_values(const ModelState &s);

} // namespace vq
