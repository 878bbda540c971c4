#pragma once
// Warnings: the run goes on as its input says, but something in that input
// is probably not what was meant. One line each on standard error.
#include <string>

namespace vq {

// Writes "vornaquell: warning: " and the text (made printable) as one line.
void warning(const std::string &text);
// A run continued from a checkpoint reads its input again: the warnings of
// the input were given by the run that wrote the checkpoint, and are not
// given twice.
void quiet_warnings(bool on);

} // namespace vq
