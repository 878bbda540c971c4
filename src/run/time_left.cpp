#include "run/time_left.hpp"

#include <cmath>

namespace vq {

namespace {

// The estimate is shown once the samples span this much wall-clock time and
// the rate over their newer half is within this share of the rate over the
// older half.
constexpr double steady_window = 10.0; // s
constexpr double steady_tolerance = 0.1;

} // namespace

void TimeLeft::sample(double wall, double sim)
{
    if (count_ > 0 && wall - at(0).wall < sample_spacing) return;
    newest_ = (newest_ + 1) % capacity;
    ring_[newest_] = Sample{wall, sim};
    if (count_ < capacity) ++count_;
}

double TimeLeft::rate(int older, int newer) const
{
    const Sample &a = at(older), &b = at(newer);
    const double span = b.wall - a.wall;
    return span > 0.0 ? (b.sim - a.sim) / span : 0.0;
}

std::optional<double> TimeLeft::seconds_left(double sim_end) const
{
    if (count_ < 3) return std::nullopt;
    const int oldest = count_ - 1;
    if (at(0).wall - at(oldest).wall < steady_window) return std::nullopt;
    const int middle = oldest / 2;
    const double earlier = rate(oldest, middle), recent = rate(middle, 0);
    if (recent <= 0.0 || std::fabs(recent - earlier) > steady_tolerance * recent) return std::nullopt;
    const double left = sim_end - at(0).sim;
    return left > 0.0 ? left / recent : 0.0;
}

} // namespace vq
