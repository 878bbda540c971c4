#include "input/warning.hpp"

#include <cstdio>

#include "input/message_text.hpp"

namespace vq {

void warning(const std::string &text)
{
    std::fflush(stdout); // the console lines before it come first in a shared log
    std::string line = "vornaquell: warning: ";
    line.append(printable(text, std::string::npos));
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
}

} // namespace vq
