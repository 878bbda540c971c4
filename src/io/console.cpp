/*
 * Builds list-directed console lines and writes them, counting what goes to standard output. A
 * ConsoleLine gathers items through text() and real(), which formats with list_real(), and print()
 * writes the result after hiding a registered status line on a terminal. The mute switch, byte
 * count and first write error are file-level variables without locking, so calls from several
 * threads need outside ordering.
 */
#include "io/console.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vq {

namespace {
StatusLine *status_line = nullptr;
}

void set_status_line(StatusLine *line)
{
    // The pointer is borrowed: its owner must set null here before the object is destroyed, since
    // print() calls through it.
    status_line = line;
}

std::string list_real(float x)
{
    char body[48];
    if (std::isnan(x)) {
        std::snprintf(body, sizeof body, "%16s", "NaN");
        return body;
    }
    if (std::isinf(x)) {
        std::snprintf(body, sizeof body, "%16s", x < 0.0f ? "-Infinity" : "Infinity");
        return body;
    }
    const double xd = static_cast<double>(x);
    if (x == 0.0f) {
        std::snprintf(body, sizeof body, "%12.8f    ", xd);
        return body;
    }
    // Decimal exponent after rounding to nine significant digits decides the
    // notation, so 0.0999999999 and 999999999.5 fall on the right side.
    char e[32];
    std::snprintf(e, sizeof e, "%.8E", xd);
    const char *ep = std::strchr(e, 'E');
    const int e10 = ep ? std::atoi(ep + 1) : 0;
    if (e10 >= -1 && e10 <= 8) {
        char f[40];
        // 0.5 has e10 = -1 and gets 9 decimals, 123 has e10 = 2 and gets 6: nine significant
        // digits both times.
        std::snprintf(f, sizeof f, "%.*f", 8 - e10, xd);
        std::snprintf(body, sizeof body, "%12s    ", f);
    } else {
        std::snprintf(body, sizeof body, "%16s", e);
    }
    return body;
}

void ConsoleLine::separate()
{
    // line_ already begins with its blank, so the first item adds none.
    if (!first_) line_ += ' ';
    first_ = false;
}

ConsoleLine &ConsoleLine::text(std::string_view t)
{
    separate();
    line_ += t;
    return *this;
}

ConsoleLine &ConsoleLine::real(float x)
{
    separate();
    line_ += list_real(x);
    return *this;
}

namespace {

int first_write_error = 0;

} // namespace

int console_write_error()
{
    return first_write_error;
}

namespace {

bool muted = false;
long long printed = 0;

} // namespace

void mute_console(bool on)
{
    muted = on;
}

long long console_bytes()
{
    return printed;
}

void set_console_bytes(long long n)
{
    printed = n;
}

void print_console_text(std::string_view lines)
{
    if (muted) return;
    printed += static_cast<long long>(lines.size());
    std::fwrite(lines.data(), 1, lines.size(), stdout);
}

void ConsoleLine::print(std::FILE *f, bool flush) const
{
    if (muted && f == stdout) return;
    if (f == stdout) printed += static_cast<long long>(line_.size()) + 1;
    // Only a line bound for a terminal can share the bar's line.
    if (status_line && isatty(fileno(f))) status_line->hide();
    std::fputs(line_.c_str(), f);
    std::fputc('\n', f);
    // Only the first errno is kept, so a later failure cannot hide the original cause.
    if (flush && std::fflush(f) != 0 && f == stdout && first_write_error == 0) first_write_error = errno;
}

} // namespace vq
