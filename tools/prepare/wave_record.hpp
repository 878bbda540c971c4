#pragma once
// The wave at the offshore edge: a record of time and surface, any number of
// rows, brought to the control file's series of equal intervals over the run.
#include <string>
#include <vector>

namespace vq::prepare {

// The most values the control file's series holds.
inline constexpr int series_values = 27;

struct WaveRecord {
    std::vector<double> t, eta; // s, m; times increasing
};

// Throws InputError naming the file and line: fewer than 2 rows, times not
// increasing, a negative time.
WaveRecord read_wave(const std::string &file);

// The record at time t, linear between its rows, held at its ends.
double surface_at(const WaveRecord &w, double t);

struct Series {
    std::vector<double> values; // at k * duration / (n - 1), k = 0..n-1
    double max_difference = 0;  // m, the largest |record - series| at the record's times within the run
    double at_time = 0;         // s, where it is
};

Series resample(const WaveRecord &w, double duration, int n = series_values);

} // namespace vq::prepare
