#pragma once
// The wall-clock time a run has left, from the recent rate at which it
// advances simulated time. A flood slows the steps as it comes ashore (more
// wet cells, shorter steps), so the average since the start promises too
// little; the rate over the last half minute follows the run as it is now.
// Until that rate holds steady (the half minute before it ran at the same
// rate) the estimate is withheld.
#include <array>
#include <optional>

namespace vq {

class TimeLeft {
  public:
    // The run reached simulated time sim (s) at wall-clock second wall.
    void sample(double wall, double sim);

    // Seconds of wall-clock time left to reach sim_end, or nothing while the
    // recent rate is not yet steady.
    std::optional<double> seconds_left(double sim_end) const;

  private:
    struct Sample {
        double wall, sim;
    };
    // One sample a second at most, a minute of them.
    static constexpr double sample_spacing = 1.0; // s of wall-clock time
    static constexpr int capacity = 61;

    const Sample &at(int age) const { return ring_[(newest_ + capacity - age) % capacity]; }
    // Simulated seconds per wall-clock second between the samples of the
    // two ages (age 0 is the newest).
    double rate(int older, int newer) const;

    std::array<Sample, capacity> ring_{};
    int newest_ = -1;
    int count_ = 0;
};

} // namespace vq
