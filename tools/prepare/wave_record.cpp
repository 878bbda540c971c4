/*
 * Reads a wave record, interpolates it, and resamples it at equal intervals while measuring what
 * the resampling loses. surface_at and resample rely on the non-empty, strictly increasing times
 * that read_wave enforces.
 */
#include "wave_record.hpp"

#include <algorithm>
#include <cmath>

#include "io/errors.hpp"
#include "text_table.hpp"

namespace vq::prepare {

WaveRecord read_wave(const std::string &file)
{
    WaveRecord w;
    for (const TableRow &r : read_table(file, 2)) {
        if (r.v[0] < 0.0)
            throw InputError(file + ": line " + std::to_string(r.line) + ": time " + std::to_string(r.v[0]) +
                             " s is negative (the run starts at 0 s)");
        // Equal times are refused too, as surface_at divides by the difference of neighbouring
        // times.
        if (!w.t.empty() && r.v[0] <= w.t.back())
            throw InputError(file + ": line " + std::to_string(r.line) + ": time " + std::to_string(r.v[0]) +
                             " s does not follow the time before it");
        w.t.push_back(r.v[0]);
        w.eta.push_back(r.v[1]);
    }
    if (w.t.size() < 2) throw InputError(file + ": a wave record needs at least 2 rows (time in s, surface in m)");
    return w;
}

double surface_at(const WaveRecord &w, double t)
{
    if (t <= w.t.front()) return w.eta.front();
    if (t >= w.t.back()) return w.eta.back();
    // The returns above keep k between 1 and size - 1. With times 0, 10, 20 and t = 10, k is 2 and
    // f is 0, which gives the middle row exactly.
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(w.t.begin(), w.t.end(), t) - w.t.begin());
    const double f = (t - w.t[k - 1]) / (w.t[k] - w.t[k - 1]);
    return w.eta[k - 1] + f * (w.eta[k] - w.eta[k - 1]);
}

Series resample(const WaveRecord &w, double duration, int n)
{
    Series s;
    // Needs n of at least 2 and a duration above 0.
    const double step = duration / (n - 1);
    for (int k = 0; k < n; ++k)
        s.values.push_back(surface_at(w, k * step));
    const auto series_at = [&](double t) {
        // The cap lets t = duration use the last interval: with n = 27 and a step of 100 s, t =
        // 2600 gives k = 25 and f = 1.
        const int k = std::min(n - 2, static_cast<int>(t / step));
        const double f = (t - k * step) / step;
        return s.values[static_cast<std::size_t>(k)] +
               f * (s.values[static_cast<std::size_t>(k) + 1] - s.values[static_cast<std::size_t>(k)]);
    };
    // Both curves are straight between their points and agree at the series' own times, so their
    // largest difference falls on a time of the record.
    for (std::size_t k = 0; k < w.t.size(); ++k) {
        if (w.t[k] > duration) break;
        const double d = std::fabs(w.eta[k] - series_at(w.t[k]));
        if (d > s.max_difference) {
            s.max_difference = d;
            s.at_time = w.t[k];
        }
    }
    return s;
}

} // namespace vq::prepare
