#pragma once
// A one-line progress bar on standard error, drawn only when standard error is
// a terminal: simulated time of the whole, percent, steps per second and the
// time left at the recent rate ("estimating" until that rate is steady). It is redrawn at most four times a second and
// cleared at the end, so a log, a pipe or a file receives nothing from it. The time loop only counts the step and reads
// the clock; all formatting happens on a redraw.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "io/console.hpp"
#include "run/time_left.hpp"

namespace vq {

class ProgressBar : public StatusLine {
  public:
    using Clock = std::chrono::steady_clock;

    // A bar for a run of comp_time seconds when standard error is a
    // terminal; null otherwise.
    static std::unique_ptr<ProgressBar> on_terminal(float comp_time);

    // Writes to the file descriptor fd, as wide as the terminal's columns.
    ProgressBar(int fd, float comp_time, int columns);
    ~ProgressBar() override; // clears the line
    ProgressBar(const ProgressBar &) = delete;
    ProgressBar &operator=(const ProgressBar &) = delete;

    // After every time step: the clock reached time.
    void stepped(float time)
    {
        ++steps_;
        const Clock::time_point now = Clock::now();
        if (now >= next_draw_) draw(time, now);
    }

    // Clears the line, to be redrawn at the next step that may draw.
    void hide() override;

    // The text of the bar after steps steps, elapsed seconds, at simulated
    // time, with left seconds to go (nothing: not yet known), columns wide at
    // most.
    static std::string text(float time, float comp_time, long steps, double elapsed, std::optional<double> left,
                            int columns);

  private:
    void draw(float time, Clock::time_point now);
    void put(const std::string &s) const;

    int fd_;
    float comp_time_;
    int columns_;
    long steps_ = 0;
    std::size_t shown_ = 0; // characters of the bar now on the line
    Clock::time_point start_;
    Clock::time_point next_draw_;
    TimeLeft time_left_;
};

} // namespace vq
