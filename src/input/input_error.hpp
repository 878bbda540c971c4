#pragma once
// Bad or unreadable input: the message names the file and what is wrong.
#include <stdexcept>
#include <string>

namespace vq {

struct InputError : std::runtime_error {
    explicit InputError(const std::string& msg) : std::runtime_error(msg) {}
};

// A file that cannot be created or written.
struct OutputError : std::runtime_error {
    explicit OutputError(const std::string& msg) : std::runtime_error(msg) {}
};

} // namespace vq
