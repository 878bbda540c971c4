#pragma once
// The settings of a run as its control file gives them.
#include <array>
#include <string>

namespace vq {

inline constexpr int max_nts = 27;

struct ControlRecords {
    float dtmax = 0.0f, comp_time = 0.0f, dtout = 0.0f; // s: longest step, end of the run, snapshot interval
    float bfac1 = 0.0f, bfacn = 0.0f;                   // inflow factors of the first and the last row
    int nts = 0;
    std::array<float, max_nts + 1> ts{};                              // the inflow series, ts[1..nts], m
    std::string depfile, rghfile, occfile, maskfile, msfile, d50file; // at most 21 characters, no padding
    std::string sedsw;                                                // 50 characters, blank-padded
    int isign = 0, irgh = 0, iocc = 0, Ksedc = 0;
    float rgh0 = 0.0f, occ0 = 0.0f, m_s = 0.0f, dmean = 0.0f;
    float porosity = 0.0f, density = 0.0f;
};

} // namespace vq
