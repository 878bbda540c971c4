#include "run/progress_bar.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vq {

namespace {

// Four redraws a second at most: smooth enough to watch, and a terminal
// scrolling the bar costs nothing measurable.
constexpr std::chrono::milliseconds redraw_interval{250};
constexpr int default_columns = 80;
constexpr int bar_cells_max = 30;

std::string duration_text(double seconds)
{
    const long s = std::lround(std::max(seconds, 0.0));
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

} // namespace

std::unique_ptr<ProgressBar> ProgressBar::on_terminal(float comp_time)
{
    if (!isatty(STDERR_FILENO)) return nullptr;
    int columns = default_columns;
    winsize w{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) columns = w.ws_col;
    return std::make_unique<ProgressBar>(STDERR_FILENO, comp_time, columns);
}

ProgressBar::ProgressBar(int fd, float comp_time, int columns)
    : fd_(fd), comp_time_(comp_time), columns_(columns), start_(Clock::now()), next_draw_(start_)
{
    set_status_line(this);
}

ProgressBar::~ProgressBar()
{
    set_status_line(nullptr);
    hide();
}

std::string ProgressBar::text(float time, float comp_time, long steps, double elapsed, std::optional<double> left,
                              int columns)
{
    const double t = static_cast<double>(time);
    const double total = static_cast<double>(comp_time);
    const double done = total > 0.0 ? std::clamp(t / total, 0.0, 1.0) : 1.0;
    char tail[160];
    const double rate = elapsed > 0.0 ? static_cast<double>(steps) / elapsed : 0.0;
    const std::string remaining = left ? duration_text(*left) + " left" : std::string("estimating");
    std::snprintf(tail, sizeof tail, " %3d%%  t = %.1f of %.1f s  %.0f steps/s  %s", static_cast<int>(done * 100.0), t,
                  total, rate, remaining.c_str());
    // The bar takes what the figures leave of the line, one column short of
    // its end so that the terminal never wraps it.
    const int room = columns - 1 - static_cast<int>(std::char_traits<char>::length(tail)) - 2;
    const int cells = std::min(room, bar_cells_max);
    if (cells < 5) return std::string(tail + 1).substr(0, static_cast<std::size_t>(std::max(columns - 1, 0)));
    const int full = static_cast<int>(done * cells);
    std::string out;
    out.reserve(static_cast<std::size_t>(columns));
    out += '[';
    out.append(static_cast<std::size_t>(full), '#');
    out.append(static_cast<std::size_t>(cells - full), '.');
    out += ']';
    out += tail;
    return out;
}

void ProgressBar::put(const std::string &s) const
{
    std::size_t off = 0;
    while (off < s.size()) {
        const ssize_t n = ::write(fd_, s.data() + off, s.size() - off);
        if (n <= 0) return; // a terminal gone away: the run goes on without the bar
        off += static_cast<std::size_t>(n);
    }
}

void ProgressBar::draw(float time, Clock::time_point now)
{
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    time_left_.sample(elapsed, static_cast<double>(time));
    const std::string bar =
        text(time, comp_time_, steps_, elapsed, time_left_.seconds_left(static_cast<double>(comp_time_)), columns_);
    // Blanks over what is left of a longer bar before; no control sequences,
    // so any terminal shows it.
    std::string line = "\r";
    line += bar;
    if (bar.size() < shown_) {
        line.append(shown_ - bar.size(), ' ');
        line += '\r';
        line += bar;
    }
    put(line);
    shown_ = bar.size();
    next_draw_ = now + redraw_interval;
}

void ProgressBar::hide()
{
    if (shown_ == 0) return;
    std::string line = "\r";
    line.append(shown_, ' ');
    line += '\r';
    put(line);
    shown_ = 0;
}

} // namespace vq
