#pragma once
// The memory this process may still take: the smallest of what the system
// has available, what the control group of the process may still use, and
// what the address-space limit (ulimit -v, RLIMIT_AS) leaves.
#include <cstddef>
#include <string>

namespace vq {

struct AvailableMemory {
    std::size_t bytes = 0;
    std::string source; // which of the limits it is, for messages
};

AvailableMemory available_memory();

// "1.5 GiB", "730.0 MiB": a byte count for messages.
std::string bytes_text(std::size_t bytes);

} // namespace vq
