#pragma once
// SHA-256 of a file, so that a scenario records exactly which inputs made it.
#include <string>

namespace vq::prepare {

// The digest of the file's bytes as 64 lower-case hexadecimal digits. Throws
// InputError naming the file when it cannot be read.
std::string sha256_of_file(const std::string &file);

} // namespace vq::prepare
