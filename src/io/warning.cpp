#include "io/warning.hpp"

#include <cstdio>

#include "io/message_text.hpp"

namespace vq {

void warning(const std::string &text)
{
    std::fflush(stdout); // the console lines before it come first in a shared log
    const std::string body = printable(text, std::string::npos);
    std::fprintf(stderr, "vornaquell: warning: %s\n", body.c_str());
}

} // namespace vq
