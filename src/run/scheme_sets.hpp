#pragma once
// Named sets of the choices of the scheme, so that a run asks for what the
// validation bears out with one option (--scheme validated) instead of a
// flag for each choice. A set is a list of options; it supplies each of them
// that neither the command line nor the scenario's options file names.
#include <span>
#include <string>
#include <string_view>

namespace vq {

struct SchemeSet {
    std::string_view name;
    std::span<const std::string_view> members; // each "--name" or "--name=value"
    std::string_view why;                      // for --help
};

std::span<const SchemeSet> scheme_sets();

// The set of that name; null for none.
const SchemeSet *find_scheme_set(std::string_view name);

// "default or validated", for messages.
std::string scheme_set_names();

} // namespace vq
