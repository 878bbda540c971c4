#pragma once
// Warnings: the run goes on as its input says, but something in that input
// is probably not what was meant. One line each on standard error.
#include <string>

namespace vq {

// Writes "vornaquell: warning: " and the text (made printable) as one line.
void warning(const std::string &text);

} // namespace vq
