#include "run/scheme_sets.hpp"

namespace vq {

namespace {

// The choices the laboratory benchmarks bear out that are right for an open
// coast as well as for a flume. The absorbing inflow lets the waves the coast
// sends back leave through the western edge instead of being reflected by an
// imposed surface; the bed friction at sea follows the roughness input as it
// does on land. Not in the set: the side walls, which close the southern and
// northern edges, right for a flume or a harbour basin and wrong for a coast
// whose water flows past the ends of the grid (give --side-walls besides).
// A further choice joins the set as one more line here.
constexpr std::string_view validated[] = {
    "--inflow-boundary=absorbing",
    "--sea-friction",
};

constexpr SchemeSet sets[] = {
    {"default", {}, "every choice as the program always made it"},
    {"validated", validated, "the benchmarks' choices for real sites"},
};

} // namespace

std::span<const SchemeSet> scheme_sets()
{
    return sets;
}

const SchemeSet *find_scheme_set(std::string_view name)
{
    for (const SchemeSet &s : sets)
        if (s.name == name) return &s;
    return nullptr;
}

std::string scheme_set_names()
{
    std::string t;
    for (std::size_t k = 0; k < std::size(sets); ++k)
        t += std::string(k == 0 ? "" : k + 1 == std::size(sets) ? " or " : ", ") + std::string(sets[k].name);
    return t;
}

} // namespace vq
