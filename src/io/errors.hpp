#pragma once
// Files that cannot be read, are malformed, or cannot be written: the message
// names the file and what is wrong.
#include <stdexcept>
#include <string>

namespace vq {

// Bad or unreadable input.
struct InputError : std::runtime_error {
    explicit InputError(const std::string &msg) : std::runtime_error(msg) {}
};

// A file that cannot be created or written.
struct OutputError : std::runtime_error {
    explicit OutputError(const std::string &msg) : std::runtime_error(msg) {}
};

// Reads a whole regular file into memory (without a byte-order mark at its
// start; see io/input_file.hpp for the reader with a size limit); throws
// InputError naming the file when it cannot be opened or read, or is no
// regular file.
std::string read_whole_file(const std::string &name);

} // namespace vq
