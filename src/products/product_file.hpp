#pragma once
// A text file of a product (a CSV table), written through a large stream
// buffer so that rows go out in large writes.
#include <cstdio>
#include <string>
#include <vector>

namespace vq {

// Opens `name` for writing; null, with `failure` saying why, when it cannot be
// created. The buffer must live as long as the file is open.
std::FILE *open_product_file(const std::string &name, std::vector<char> &buffer, std::string &failure);
// Closes the file (if open) and sets it to null; throws OutputError naming it
// when a write failed.
void close_product_file(std::FILE *&f, const std::string &name);

} // namespace vq
