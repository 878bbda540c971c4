#include "io/warning.hpp"

#include <cstdio>

#include "io/message_text.hpp"

namespace vq {

namespace {
bool quiet = false;
}

void quiet_warnings(bool on)
{
    quiet = on;
}

void warning(const std::string &text)
{
    if (quiet) return;
    std::fflush(stdout); // the console lines before it come first in a shared log
    const std::string body = printable(text, std::string::npos);
    std::fprintf(stderr, "vornaquell: warning: %s\n", body.c_str());
}

} // namespace vq
